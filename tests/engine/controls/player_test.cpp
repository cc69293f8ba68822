// The player control: its defaults, its record against player_vectors.py, a stack file holding
// players, and the list of every player.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/exec/engine_settings.h"
#include "engine/media/media.h"
#include "engine/objects/card.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/record_state.h"
#include "engine/stacks/stack.h"
#include "tests/engine/stacks/stack_file_fixture.h"

namespace {

const std::map<std::string, std::string>& PlayerVectors() {
    static const std::map<std::string, std::string> vectors = [] {
        std::string here = __FILE__;
        return ReadByteVectors(here.substr(0, here.find_last_of("/\\") + 1) + "player_vectors.txt");
    }();
    return vectors;
}

std::string PlayerVector(const std::string& name) {
    auto found = PlayerVectors().find(name);
    EXPECT_NE(found, PlayerVectors().end()) << name;
    return found == PlayerVectors().end() ? std::string() : found->second;
}

class PlayerTest : public StackFileFixture {
protected:
    void SetUp() override {
        StackFileFixture::SetUp();
        // The engine's own players (the template) stay below the test's.
        base_ = QVPlayerListGet().head;
    }

    // The record the player writes at the version.
    static std::string Saved(QVPlayer& player, uint32_t version) {
        MemoryWriter out;
        QVStackWriteState state;
        EXPECT_EQ(player.Save(out.Get(), 0, false, version, state), kQVIOStatusOk);
        return out.Bytes();
    }

    // The names of the test's players from the head of the list.
    std::vector<std::string> Walked() const {
        std::vector<std::string> names;
        bool below = false;
        QVPlayerListWalk([&](QVPlayer* player) {
            below = below || player->GetHandle() == base_;
            if (!below) names.push_back(Name(player));
        });
        return names;
    }

    QVObjectHandle* base_ = nullptr;

    static QVPlayer* Named(const char* name, uint32_t id = 0) {
        auto player = new QVPlayer;
        EXPECT_TRUE(player->SetNameCString(name));
        player->SetId(id);
        return player;
    }
};

TEST_F(PlayerTest, ANewPlayerHasTheDefaults) {
    QVPlayer player;
    EXPECT_EQ(player.GetRect().width, 128);
    EXPECT_EQ(player.GetRect().height, 128);
    EXPECT_NE(player.GetFlags() & kQVObjectFlagTraversalOn, 0u);
    EXPECT_EQ(player.GetFlags() & (kQVPlayerFlagShowController | kQVPlayerFlagLooping), 0u);
    EXPECT_EQ(player.GetLoudness(), 100);
    EXPECT_EQ(player.GetPlayRate(), 1.0);
    EXPECT_EQ(player.GetSelectionStart(), 4294967295u);
    EXPECT_EQ(player.GetSelectionEnd(), 4294967295u);
    EXPECT_EQ(player.GetLeftBalance(), 100.0);
    EXPECT_EQ(player.GetRightBalance(), 100.0);
    EXPECT_EQ(player.GetAudioPan(), 0.0);
    EXPECT_EQ(PlainText(player.GetFileName()), "");
    EXPECT_TRUE(player.GetDontUseQT());
    // The global setting is read when the player is made.
    gQVDontUseQT = false;
    QVPlayer later;
    gQVDontUseQT = true;
    EXPECT_FALSE(later.GetDontUseQT());
    // The volume pop-up's setter stores at most 100.
    player.SetLoudnessValue(250);
    EXPECT_EQ(player.GetLoudness(), 100);
}

// Each stored case and the player that writes it.
struct RecordCase {
    const char* vector;
    uint32_t version;
    std::function<void(QVPlayer&)> make;
};

void MakeSet(QVPlayer& player) {
    EXPECT_TRUE(player.SetNameCString("movie"));
    player.SetId(4);
    player.SetFileNameText(QVSTR("caf\xE9.ogv"));
    // Past 32 bits the end cannot be kept; it must not read back as unset.
    player.SetSelectionTimes(1000, (uint64_t(1) << 32) + 5);
    player.SetPlayRateValue(2.5);
    player.SetCallbacksText(QVSTR("100,marker\n200,other"));
    player.SetFlags(true, kQVPlayerFlagLooping | kQVPlayerFlagShowController);
    player.SetRect(QVRectangle{10, 20, 320, 240});
}

void MakeNew(QVPlayer& player) {
    EXPECT_TRUE(player.SetNameCString("p"));
    player.SetId(3);
}

void MakeBackward(QVPlayer& player) {
    EXPECT_TRUE(player.SetNameCString("back"));
    player.SetId(5);
    player.SetSelectionTimes(0, 0);
    player.SetPlayRateValue(-1.0);
}

const RecordCase kRecords[] = {
    {"player-new-5500", 5500, MakeNew},           {"player-new-8100", 8100, MakeNew},
    {"player-set-5500", 5500, MakeSet},           {"player-set-8100", 8100, MakeSet},
    {"player-backward-5500", 5500, MakeBackward}, {"player-backward-8100", 8100, MakeBackward},
};

TEST_F(PlayerTest, TheRecordIsTheStoredLayout) {
    for (const RecordCase& row : kRecords) {
        SCOPED_TRACE(row.vector);
        QVPlayer player;
        row.make(player);
        EXPECT_EQ(Hex(Saved(player, row.version)), Hex(PlayerVector(row.vector)));
    }
    // A temporary player is never part of a stack: only its property sets are written.
    QVPlayer temporary;
    temporary.SetTemporary(true);
    EXPECT_TRUE(SetCustom(temporary, "", "k", "v"));
    EXPECT_EQ(Hex(Saved(temporary, 8100)), Hex(PlayerVector("player-temporary-8100")));
}

TEST_F(PlayerTest, TheRecordReadsBack) {
    struct Expected {
        const char* vector;
        uint32_t version;
        const char* file_name;
        uint64_t start, end;
        double rate;
        const char* callbacks;
    };
    const Expected rows[] = {
        {"player-new-8100", 8100, "", 4294967295u, 4294967295u, 1.0, ""},
        {"player-set-5500", 5500, "caf\xE9.ogv", 1000, 4294967294u, 2.5, "100,marker\n200,other"},
        {"player-set-8100", 8100, "caf\xE9.ogv", 1000, 4294967294u, 2.5, "100,marker\n200,other"},
        {"player-backward-8100", 8100, "", 0, 0, -1.0, ""},
    };
    for (const Expected& row : rows) {
        SCOPED_TRACE(row.vector);
        // The reader of the stack file takes the tag before the class reads the rest.
        std::string bytes = PlayerVector(row.vector);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(uint8_t(bytes[0]), 23);
        // A record is always followed by another byte, which the property sets give back.
        MemoryReader in(bytes.substr(1) + '\x02');
        QVStackReadState state;
        QVPlayer player;
        player.SetLoudnessValue(40);
        ASSERT_EQ(player.Load(in.Get(), row.version, state), kQVIOStatusOk);
        uint8_t next = 0;
        EXPECT_EQ(QVIOReadUInt8(next, in.Get()), kQVIOStatusOk);
        EXPECT_EQ(next, 2);
        EXPECT_EQ(PlainText(player.GetFileName()), row.file_name);
        EXPECT_EQ(player.GetSelectionStart(), row.start);
        EXPECT_EQ(player.GetSelectionEnd(), row.end);
        // The 32-bit fraction of 10 keeps the rate to about 5e-9.
        EXPECT_NEAR(player.GetPlayRate(), row.rate, 1e-8);
        EXPECT_EQ(PlainText(player.GetCallbacks()), row.callbacks);
        // What the record does not hold is left as it was.
        EXPECT_EQ(player.GetLoudness(), 40);
    }
    // Every item cut short fails the read.
    std::string whole = PlayerVector("player-set-8100").substr(1);
    for (size_t cut : {whole.size() - 1, whole.size() - 21, whole.size() - 25, whole.size() - 30}) {
        SCOPED_TRACE(cut);
        MemoryReader in(whole.substr(0, cut));
        QVStackReadState state;
        QVPlayer player;
        EXPECT_NE(player.Load(in.Get(), 8100, state), kQVIOStatusOk);
    }
}

TEST_F(PlayerTest, AStackFileKeepsItsPlayers) {
    QVStack* saved = NewMainStack("Movies");
    QVCard* card = AddCard(saved, "c");
    QVPlayer* player = Place(card, new QVPlayer, "movie");
    MakeSet(*player);
    Place(card, new QVPlayer, "other");
    ASSERT_EQ(QVDispatcherSaveStack(saved, Path("movies.qv"), 8100), 0u) << Result();
    std::string bytes = FileBytes(root_ / "movies.qv");
    // The player's record lies in the file as the layout has it.
    EXPECT_NE(bytes.find(PlayerVector("player-set-8100")), std::string::npos);

    QVStack* read = Read(bytes);
    ASSERT_NE(read, nullptr);
    QVControl* found = read->FindControlByName(kQVObjectKindPlayer, QVSTR("movie"));
    ASSERT_NE(found, nullptr);
    EXPECT_NE(read->FindControlByName(kQVObjectKindPlayer, QVSTR("other")), nullptr);
    auto again = static_cast<QVPlayer*>(found);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(PlainText(again->GetFileName()), "caf\xE9.ogv");
    EXPECT_EQ(again->GetSelectionEnd(), 4294967294u);
    EXPECT_NE(again->GetFlags() & kQVPlayerFlagLooping, 0u);
    // The players read join the list like any new player.
    EXPECT_EQ(QVPlayerListFindByName(QVNAME("MOVIE")), again);
    delete read;
}

TEST_F(PlayerTest, TheListHoldsEveryPlayerNewestFirst) {
    QVPlayer* a = Named("a", 1);
    QVPlayer* b = Named("b", 2);
    QVPlayer* c = Named("c", 3);
    EXPECT_EQ(Walked(), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(QVPlayerListFindByName(QVNAME("B")), b);
    EXPECT_EQ(QVPlayerListFindById(1), a);
    EXPECT_EQ(QVPlayerListFindById(9), nullptr);
    // A clone becomes the head with the settings but not the list place.
    c->SetSelectionTimes(5, 50);
    c->SetFileNameText(QVSTR("m.ogv"));
    auto copy = static_cast<QVPlayer*>(c->Clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetSelectionEnd(), 50u);
    EXPECT_EQ(PlainText(copy->GetFileName()), "m.ogv");
    EXPECT_EQ(Walked(), (std::vector<std::string>{"c", "c", "b", "a"}));
    EXPECT_EQ(QVPlayerListGet().head, copy->GetHandle());
    // Unlinking from the head, the middle and the end.
    for (QVPlayer* gone : {copy, b, a}) {
        delete gone;
    }
    EXPECT_EQ(Walked(), (std::vector<std::string>{"c"}));
    delete c;
    EXPECT_EQ(QVPlayerListGet().head, base_);
}

// A player whose references were cleared (deleted by a script, not yet destroyed) ends every
// walk; once it is destroyed the list is whole again.
TEST_F(PlayerTest, ADeadHandleEndsTheWalks) {
    QVPlayer* a = Named("a", 1);
    QVPlayer* b = Named("b", 2);
    QVPlayer* c = Named("c", 3);
    b->ClearReferences();
    EXPECT_EQ(Walked(), (std::vector<std::string>{"c"}));
    EXPECT_EQ(QVPlayerListFindByName(QVNAME("a")), nullptr);
    EXPECT_EQ(QVPlayerListFindById(1), nullptr);
    EXPECT_EQ(QVPlayerListFindById(3), c);
    delete b;
    EXPECT_EQ(Walked(), (std::vector<std::string>{"c", "a"}));
    // At the head too.
    c->ClearReferences();
    EXPECT_EQ(Walked(), std::vector<std::string>{});
    delete c;
    EXPECT_EQ(Walked(), (std::vector<std::string>{"a"}));
    delete a;
    EXPECT_EQ(QVPlayerListGet().head, base_);
}

}  // namespace
