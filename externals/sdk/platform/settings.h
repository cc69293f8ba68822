// STAND-IN(phone-platform): what the settings screens stand on: the main bundle (the program's
// folder) and its resources, property lists (XML and binary) read with libplist, the standard
// user defaults (kept in the property-list file ZQ_USER_DEFAULTS names, in memory when it is
// unset; registered defaults in memory only), a navigation controller, and the settings-screen
// controller the simulated user answers with "answer settings done" or "answer settings set
// KEY=VALUE; done".
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "externals/sdk/platform/views.h"

// Larger property-list files are not read.
constexpr size_t kZPPropertyListMaxBytes = size_t(16) << 20;

// The file's property list as native objects (dictionaries, arrays, strings, numbers, booleans,
// data; dates as their seconds); none when it cannot be read. The caller releases it.
ZP_EXPORT ZPObject* ZPPropertyListReadFile(const std::string& path);
// The same of a property list's bytes (XML or binary).
ZP_EXPORT ZPObject* ZPPropertyListRead(const std::string& bytes);
// The object as an XML property list; false when it holds no property-list kind.
[[nodiscard]] ZP_EXPORT bool ZPPropertyListWriteFile(const std::string& path,
                                                     const ZPObject& object);
// The dictionary's value for a string key; none when it has none.
ZP_EXPORT ZPObject* ZPDictionaryValue(const ZPDictionary& dictionary, const std::string& key);

// The application's bundles: the main one is the program's folder.
class ZP_EXPORT ZPBundleFolder {
public:
    static ZPBundleFolder Main();
    // None when the path is no folder.
    static bool WithPath(const std::string& path, ZPBundleFolder& r_bundle);
    const std::string& Path() const { return path_; }
    // The path of NAME.TYPE in the bundle; false when there is no such file or folder.
    bool PathForResource(const std::string& name, const std::string& type,
                         std::string& r_path) const;

private:
    std::string path_;
};

class ZP_EXPORT ZPUserDefaults {
public:
    static ZPUserDefaults& Standard();
    // The pairs become the registered defaults (replacing those of the same keys).
    void RegisterDefaults(const ZPDictionary& defaults);
    // Writes the application's values to the ZQ_USER_DEFAULTS file; false when that fails.
    bool Synchronize();
    // The application's value, else the registered one; none without either. Retained.
    ZPObject* CopyObjectForKey(const std::string& key);
    void SetObject(ZPObject* object, const std::string& key);
    void SetBool(bool value, const std::string& key);
    // Writes what changed since the last synchronisation and forgets everything.
    void Reset();

private:
    void LoadOnce();
    std::recursive_mutex lock_;
    bool loaded_ = false;
    bool changed_ = false;
    std::map<std::string, ZPObject*> values_;
    std::map<std::string, ZPObject*> registered_;
};

// A controller that a navigation controller shows at its root and tells of its appearance.
class ZP_EXPORT ZPNavigationChild {
public:
    virtual ~ZPNavigationChild() = default;
    virtual void DidAppearInNavigation() = 0;
};

class ZP_EXPORT ZPNavigationController final : public ZPViewController {
public:
    // The root is retained.
    static ZPNavigationController* MakeWithRoot(ZPViewController* root);
    std::string ClassName() const override { return "NavigationController"; }
    ZPViewController* Root() const { return root_; }

protected:
    ~ZPNavigationController() override;
    void DidAppear() override;

private:
    ZPViewController* root_ = nullptr;
};

class ZPSettingsViewController;

class ZP_EXPORT ZPSettingsViewControllerDelegate {
public:
    virtual ~ZPSettingsViewControllerDelegate() = default;
    // The user tapped done.
    virtual void SettingsViewControllerDidEnd(ZPSettingsViewController& controller) = 0;
};

class ZP_EXPORT ZPSettingsViewController final : public ZPViewController, public ZPNavigationChild {
public:
    static ZPSettingsViewController* Make();
    std::string ClassName() const override { return "SettingsViewController"; }
    void DidAppearInNavigation() override;

    std::string title;
    bool show_done_button = false;
    ZPSettingsViewControllerDelegate* delegate = nullptr;

protected:
    void DidAppear() override { DidAppearInNavigation(); }

private:
    // "set KEY=VALUE; ... done": each value written as the screen's own cell would.
    void Answer(const std::string& text);
};
