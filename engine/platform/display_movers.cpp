// The display's movers: objects glided along a path of points, stepped on wait turns.
#include <cmath>
#include <new>

#include "engine/platform/display.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/system.h"
#include "foundation/list.h"
#include "foundation/name.h"

namespace {

double SegmentLength(const QVPoint* points, uint32_t start) {
    double dx = double(points[start + 1].x) - points[start].x;
    double dy = double(points[start + 1].y) - points[start].y;
    return std::sqrt(dx * dx + dy * dy);
}

// The object's top-left corner when its centre is on the point.
QVRectangle CentredOn(const QVRectangle& rect, QVPoint point) {
    return QVRectangle{int16_t(point.x - rect.width / 2), int16_t(point.y - rect.height / 2),
                       rect.width, rect.height};
}

void SendMoveStopped(QVDisplay& display, QVObject* object) {
    QVNameRef name = gQVDisplayMessageNames.move_stopped;
    if (name == nullptr) name = QVNAME("moveStopped");
    if (gQVPlatformClients.display->MessagesLocked())
        // Only memory stops the queue, and then the notice is dropped as a send would fail.
        (void)display.QueueMessage(object, name, nullptr, nullptr);
    else
        (void)gQVPlatformClients.display->Send(object, name, nullptr);
}

}  // namespace

void QVDisplay::UnlinkMover(QVMover* mover) {
    for (QVMover** link = &movers_; *link != nullptr; link = &(*link)->next) {
        if (*link == mover) {
            *link = mover->next;
            mover->next = nullptr;
            return;
        }
    }
}

void QVDisplay::DeleteMover(QVMover* mover) {
    if (mover->target != nullptr) gQVPlatformClients.display->Release(mover->target);
    delete[] mover->points;
    delete mover;
}

QVMover* QVDisplay::FindMover(QVObject* object) {
    for (QVMover* mover = movers_; mover != nullptr; mover = mover->next)
        if (gQVPlatformClients.display->ObjectOf(mover->target) == object) return mover;
    return nullptr;
}

void QVDisplay::PlaceCentre(QVObject* object, QVPoint point) {
    QVRectangle rect = gQVPlatformClients.display->GetRect(object);
    QVRectangle placed = CentredOn(rect, point);
    if (placed.x != rect.x || placed.y != rect.y)
        gQVPlatformClients.display->ApplyRect(object, placed);
}

bool QVDisplay::StartMove(QVObject* object, QVPoint* points, uint32_t count, double& x_duration,
                          bool silent) {
    QVObjectHandle* handle =
        object != nullptr ? gQVPlatformClients.display->HandleOf(object) : nullptr;
    if (handle == nullptr || count == 0 || count > 65535) {
        delete[] points;
        return false;
    }
    if (QVMover* old = FindMover(object)) {
        UnlinkMover(old);
        DeleteMover(old);
    }
    double length = 0;
    for (uint32_t i = 0; i + 1 < count; ++i)
        length += SegmentLength(points, i);
    // A single point or a path without length: the object goes to the end at once.
    if (count < 2 || length == 0) {
        PlaceCentre(object, points[count - 1]);
        delete[] points;
        x_duration = 0;
        if (!silent) SendMoveStopped(*this, object);
        return true;
    }
    auto* mover = new (std::nothrow) QVMover;
    if (mover == nullptr) {
        delete[] points;
        return false;
    }
    gQVPlatformClients.display->Retain(handle);
    mover->target = handle;
    mover->points = points;
    mover->last_index = uint16_t(count - 1);
    mover->silent = silent;
    mover->dx = double(points[1].x) - points[0].x;
    mover->dy = double(points[1].y) - points[0].y;
    QVRectangle rect = gQVPlatformClients.display->GetRect(object);
    QVRectangle corner = CentredOn(rect, points[1]);
    mover->target_left = corner.x;
    mover->target_top = corner.y;
    if (x_duration <= 0) {
        mover->speed = gQVMoveSpeed != 0 ? gQVMoveSpeed : 1;
        x_duration = length / mover->speed;
    } else {
        mover->speed = length / x_duration;
    }
    mover->segment_duration = SegmentLength(points, 0) / mover->speed;
    PlaceCentre(object, points[0]);
    mover->start_time = moves_paused_ ? pause_time_ : QVSystemGetCurrentTime();
    QVMover** tail = &movers_;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = mover;
    return true;
}

void QVDisplay::AdvanceSegment(QVMover& mover, QVObject* object, double leftover) {
    do {
        mover.segment += 1;
        mover.dx = double(mover.points[mover.segment + 1].x) - mover.points[mover.segment].x;
        mover.dy = double(mover.points[mover.segment + 1].y) - mover.points[mover.segment].y;
        leftover -= SegmentLength(mover.points, mover.segment) / mover.speed;
    } while (leftover > 0 && mover.segment < mover.last_index - 1);
    // What is still left of the segment reached, run from its start point.
    mover.segment_duration = -leftover;
    QVRectangle corner =
        CentredOn(gQVPlatformClients.display->GetRect(object), mover.points[mover.segment + 1]);
    mover.target_left = corner.x;
    mover.target_top = corner.y;
}

void QVDisplay::StepMovers(double now, double& r_next) {
    if (moves_paused_) return;
    r_next = now + kMoverPeriod;
    bool moved = false;
    // Finished movers are taken out first and told afterwards: a "moveStopped" handler may
    // start or stop moves.
    QVMover* finished_list = nullptr;
    for (QVMover* mover = movers_; mover != nullptr;) {
        QVMover* next = mover->next;
        QVObject* object = gQVPlatformClients.display->ObjectOf(mover->target);
        if (object == nullptr) {
            UnlinkMover(mover);
            DeleteMover(mover);
            mover = next;
            continue;
        }
        QVRectangle rect = gQVPlatformClients.display->GetRect(object);
        double segment_end = mover->start_time + mover->segment_duration;
        bool finished =
            now >= segment_end || (rect.x == mover->target_left && rect.y == mover->target_top);
        QVRectangle placed = rect;
        double leftover = 0;
        if (finished) {
            placed.x = mover->target_left;
            placed.y = mover->target_top;
            leftover = now - segment_end;
        } else {
            double elapsed = now - mover->start_time;
            const QVPoint& start = mover->points[mover->segment];
            placed.x = int16_t(int16_t(std::trunc(elapsed * mover->dx / mover->segment_duration)) -
                               rect.width / 2 + start.x);
            placed.y = int16_t(int16_t(std::trunc(elapsed * mover->dy / mover->segment_duration)) -
                               rect.height / 2 + start.y);
        }
        if (placed.x != rect.x || placed.y != rect.y) {
            gQVPlatformClients.display->ApplyRect(object, placed);
            moved = true;
        }
        if (finished && mover->segment + 1 < mover->last_index) {
            AdvanceSegment(*mover, object, leftover);
            mover->start_time = now;
        } else if (finished) {
            UnlinkMover(mover);
            mover->next = finished_list;
            finished_list = mover;
        }
        mover = next;
    }
    while (QVMover* mover = finished_list) {
        finished_list = mover->next;
        QVObject* object = gQVPlatformClients.display->ObjectOf(mover->target);
        if (!mover->silent && object != nullptr) SendMoveStopped(*this, object);
        DeleteMover(mover);
    }
    if (moved) gQVPlatformClients.display->RunDeferredRedraw();
}

void QVDisplay::StopMove(QVObject* object, bool finish) {
    QVMover* mover = FindMover(object);
    if (mover == nullptr) return;
    UnlinkMover(mover);
    if (finish) PlaceCentre(object, mover->points[mover->last_index]);
    DeleteMover(mover);
}

bool QVDisplay::ListMovingObjects(QVStringRef& r_list) {
    QVListRef list = nullptr;
    if (!QVListCreateMutable('\n', list)) return false;
    bool ok = true;
    for (QVMover* mover = movers_; ok && mover != nullptr; mover = mover->next) {
        QVObject* object = gQVPlatformClients.display->ObjectOf(mover->target);
        QVStringRef id = nullptr;
        if (object == nullptr) continue;
        ok = gQVPlatformClients.display->CopyLongId(object, id) && QVListAppend(list, id);
        if (id != nullptr) QVValueRelease(id);
    }
    ok = ok && QVListCopyAsString(list, r_list);
    QVValueRelease(list);
    return ok;
}

void QVDisplay::SetMovesPaused(bool paused) {
    if (paused == moves_paused_) return;
    double now = QVSystemGetCurrentTime();
    if (paused) {
        pause_time_ = now;
    } else {
        for (QVMover* mover = movers_; mover != nullptr; mover = mover->next)
            mover->start_time += now - pause_time_;
    }
    moves_paused_ = paused;
}
