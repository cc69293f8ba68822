// The smallest concrete script object: the base with the visitor operation every class gives.
#pragma once

#include "engine/objects/object.h"
#include "engine/objects/visitor.h"

class QVTestObject : public QVObject {
public:
    QVTestObject() = default;
    QVTestObject(const QVTestObject& source) = default;
    bool VisitSelf(QVObjectVisitor& visitor) override { return visitor.OnObject(this); }
};
