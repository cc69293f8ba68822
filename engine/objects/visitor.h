// Walks over the object tree. A visitor has one operation per kind of object; each answers true
// to go on and false to stop the walk. An operation a visitor leaves alone forwards to a more
// general one: every control operation to OnControl, OnControl and the other kinds to OnObject,
// which answers true. Paragraphs and blocks are no script objects and answer true on their own.
#pragma once

#include <cstdint>

class QVObject;
class QVParagraphBase;
class QVBlockBase;

// Options of QVObject::Visit, passed down unchanged.
enum : uint32_t {
    // Walk the children too.
    kQVVisitRecurse = 0x1,
    // Hand each object over after its children.
    kQVVisitPostOrder = 0x2,
    // A stack visits its cards in full, its own controls and its substacks.
    kQVVisitStackWalk = 0x4,
};

class QVObjectVisitor {
public:
    virtual ~QVObjectVisitor() = default;
    virtual bool OnObject(QVObject* object);
    virtual bool OnControl(QVObject* control);
    virtual bool OnStack(QVObject* stack);
    virtual bool OnAudioClip(QVObject* clip);
    virtual bool OnVideoClip(QVObject* clip);
    virtual bool OnCard(QVObject* card);
    virtual bool OnGroup(QVObject* group);
    virtual bool OnField(QVObject* field);
    virtual bool OnButton(QVObject* button);
    virtual bool OnImage(QVObject* image);
    virtual bool OnScrollbar(QVObject* scrollbar);
    virtual bool OnPlayer(QVObject* player);
    virtual bool OnGraphic(QVObject* graphic);
    virtual bool OnEPS(QVObject* eps);
    virtual bool OnParagraph(QVParagraphBase* paragraph);
    virtual bool OnBlock(QVBlockBase* block);
    virtual bool OnStyledText(QVObject* text);
    virtual bool OnWidget(QVObject* widget);
};

// The lowest stack-file version that holds every object of a walk.
class QVFileVersionVisitor : public QVObjectVisitor {
public:
    bool OnObject(QVObject* object) override;
    bool OnStack(QVObject* stack) override;
    bool OnParagraph(QVParagraphBase* paragraph) override;
    bool OnBlock(QVBlockBase* block) override;

    uint32_t GetVersion() const { return version_; }

protected:
    // Raises the result; true while something higher could still be needed.
    bool Raise(uint32_t version);

private:
    uint32_t version_ = 2400;
};
