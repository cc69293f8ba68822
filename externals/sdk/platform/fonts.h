// STAND-IN(phone-platform): fonts by family and name, from the fonts fontconfig lists.
#pragma once

#include <string>
#include <vector>

#include "externals/sdk/platform/objects.h"

class ZP_EXPORT ZPFont final : public ZPObject {
public:
    // None when the platform has no font of that name.
    static ZPFont* Make(const std::string& name, double size);
    static ZPFont* SystemFont(double size);
    // The families, and the names of each family's fonts (a family's first name is its own).
    static std::vector<std::string> FamilyNames();
    static std::vector<std::string> FontNamesForFamily(const std::string& family);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<font " + name_ + ">"; }
    const std::string& Name() const { return name_; }
    double PointSize() const { return size_; }

private:
    std::string name_;
    double size_ = 0;
};
