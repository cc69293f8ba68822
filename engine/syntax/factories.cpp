// Statement, function and operator factories: one switch on the id each.
#include "engine/syntax/factories.h"

#include <new>

#include "engine/script/declarations.h"
#include "engine/script/statement.h"
#include "engine/syntax/choose.h"
#include "engine/syntax/control.h"
#include "engine/syntax/control_do.h"
#include "engine/syntax/create.h"
#include "engine/syntax/data_statements.h"
#include "engine/syntax/dates.h"
#include "engine/syntax/debugging.h"
#include "engine/syntax/delete.h"
#include "engine/syntax/dialogs.h"
#include "engine/syntax/edit_statements.h"
#include "engine/syntax/file_statements.h"
#include "engine/syntax/functions.h"
#include "engine/syntax/image_statements.h"
#include "engine/syntax/input_statements.h"
#include "engine/syntax/internal_commands.h"
#include "engine/syntax/media_statements.h"
#include "engine/syntax/messaging.h"
#include "engine/syntax/navigation.h"
#include "engine/syntax/network_statements.h"
#include "engine/syntax/object_statements.h"
#include "engine/syntax/operators.h"
#include "engine/syntax/picture_statements.h"
#include "engine/syntax/print.h"
#include "engine/syntax/quit.h"
#include "engine/syntax/statements.h"
#include "engine/syntax/text_statements.h"
#include "engine/syntax/visual_effect.h"
#include "engine/syntax/windows.h"

namespace {

// Command ids.
enum : uint16_t {
    // QVNewStatement switches on these numbers, and the parser of open passes its own copy of one,
    // so renumbering an entry changes which class gets built. The list is only loosely grouped and
    // not sorted, so search the whole enum before adding a number. The values run from 1 to 136,
    // and 35, 91, 103 and 123 have no name here. Two names with the same number would stop the
    // switch from compiling, because case labels must be distinct.
    kAcceptId = 1,
    kLoadId = 62,
    kPostId = 80,
    kPrintId = 82,
    kSecureId = 107,
    kUnloadId = 131,
    kAddId = 2,
    kCloseId = 14,
    kCreateId = 20,
    kLaunchId = 59,
    kMarkId = 65,
    kRelayerId = 90,
    kResolveId = 100,
    kUnmarkId = 133,
    kRenameId = 93,
    kKillId = 58,
    kOpenId = 71,
    kReadId = 87,
    kSeekId = 108,
    kWriteId = 136,
    kBreakId = 7,
    kBreakpointId = 8,
    kCombineId = 15,
    kConstantId = 17,
    kConvertId = 18,
    kDecryptId = 24,
    kDeleteId = 26,
    kDifferenceId = 27,
    kDivideId = 30,
    kDoId = 31,
    kEncryptId = 38,
    kExitId = 39,
    kFilterId = 41,
    kFindId = 42,
    kClickId = 12,
    kDragId = 33,
    kDoMenuId = 32,
    kGetId = 45,
    kGlobalId = 46,
    kIfId = 52,
    kIntersectId = 57,
    kLibraryId = 60,
    kLocalId = 61,
    kMultiplyId = 69,
    kNextId = 70,
    kPassId = 74,
    kPutId = 85,
    kQuitId = 86,
    kReplaceId = 95,
    kRepeatId = 94,
    kReturnId = 101,
    kHandlerKeywordId = 106,
    kSetId = 111,
    kSortId = 114,
    kSplitId = 115,
    kStartId = 116,
    kStopId = 117,
    kSubtractId = 118,
    kSymmetricId = 119,
    kSwitchId = 120,
    kThrowId = 121,
    kTryId = 124,
    kUnionId = 130,
    kCallId = 9,
    kCancelId = 10,
    kDispatchId = 29,
    kInsertId = 55,
    kLogId = 64,
    kRemoveId = 92,
    kSendId = 110,
    kWaitId = 135,
    kAssertId = 5,
    kDebugDoId = 23,
    kEditId = 36,
    kIncludeId = 54,
    kRequireId = 98,
    kAnswerId = 3,
    kAskId = 4,
    kInternalId = 56,
    kChooseId = 11,
    kReplyId = 96,
    kRequestId = 97,
    kCloneId = 13,
    kCompactId = 16,
    kCopyId = 19,
    kCutId = 22,
    kDefineId = 25,
    kDisableId = 28,
    kSelectId = 109,
    kTypeId = 125,
    kBeepId = 6,
    kEnableId = 37,
    kGrabId = 48,
    kCropId = 21,
    kFlipId = 43,
    kRotateId = 104,
    kPrepareId = 81,
    kPlayId = 77,
    kRecordId = 88,
    kResetId = 99,
    kImportId = 53,
    kExportId = 40,
    kGroupId = 49,
    kHiliteId = 51,
    kPasteId = 75,
    kPlaceId = 76,
    kRedoId = 89,
    kRevertId = 102,
    kSaveId = 105,
    kUndefineId = 126,
    kUndoId = 127,
    kUngroupId = 128,
    kUnhiliteId = 129,
    // The open statement keeps its own constant with this same value, 47, and hands it to
    // QVNewStatement when open is followed by no known target word. Change both together, or that
    // form of open builds some other statement.
    kGoId = 47,
    kHideId = 50,
    kLockId = 63,
    kPopId = 78,
    kPushId = 84,
    kShowId = 113,
    kUnlockId = 132,
    kVisualId = 134,
    kDrawerId = 34,
    kFocusId = 44,
    kModalId = 66,
    kModelessId = 67,
    kMoveId = 68,
    kOptionId = 72,
    kPaletteId = 73,
    kPopupId = 79,
    kPulldownId = 83,
    kSheetId = 112,
    kToplevelId = 122,
};

// The properties the flag commands set.
constexpr uint32_t kDisabledProperty = 261;
// Both property numbers go to the constructor of QVSetFlag together with a bool. One class thereby
// serves four commands: disable and enable share 261, hilite and unhilite share 470.
constexpr uint32_t kHiliteProperty = 470;

// The window mode each window-mode command opens in.
uint32_t WindowMode(uint16_t id) {
    // Only the nine window-mode cases of QVNewStatement lead here, so there is no check for a
    // foreign id. Eight of the nine are named in the switch, and the ninth, kDrawerId, arrives
    // through the default.
    switch (id) {
        case kToplevelId:
            return kQVWindowModeToplevel;
        case kModelessId:
            return kQVWindowModeModeless;
        case kPaletteId:
            return kQVWindowModePalette;
        case kModalId:
            return kQVWindowModeModal;
        case kSheetId:
            return kQVWindowModeSheet;
        case kPulldownId:
            return kQVWindowModePulldown;
        case kPopupId:
            return kQVWindowModePopup;
        case kOptionId:
            return kQVWindowModeOption;
        default:
            // A new window-mode command needs its own case above as well as a label in
            // QVNewStatement. Without the case it would quietly get the drawer mode, since this
            // default takes every id that isn't named.
            return kQVWindowModeDrawer;
    }
}

}  // namespace

extern "C" {

// The result is a bare node: its Parse still has to fill it from the tokens before Exec can run
// it. The allocations in this switch use the nothrow form, so running out of memory gives null and
// not an exception. Callers therefore test the pointer before they call Parse, as open does with
// its go statement.
QVStatement* QVNewStatement(uint16_t id) {
    switch (id) {
        case kAddId:
            return new (std::nothrow) QVAddStatement;
        case kSubtractId:
            return new (std::nothrow) QVSubtractStatement;
        case kMultiplyId:
            return new (std::nothrow) QVMultiplyStatement;
        case kDivideId:
            return new (std::nothrow) QVDivideStatement;
        case kPutId:
            return new (std::nothrow) QVPut;
        // This label comes from a header and not from the enum above. Its value has to differ from
        // every other id in the switch, which the compiler enforces.
        case kQVCommandLiteralText:
            return new (std::nothrow) QVLiteralText;
        case kGetId:
            return new (std::nothrow) QVGet;
        case kReturnId:
            return new (std::nothrow) QVReturn;
        case kSetId:
            return new (std::nothrow) QVSet;
        case kGlobalId:
            return new (std::nothrow) QVGlobalStatement;
        case kLocalId:
            // Local and constant declarations share one class, and the argument alone tells them
            // apart: false for local here, true for constant in the next case.
            return new (std::nothrow) QVLocalStatement(false);
        case kConstantId:
            return new (std::nothrow) QVLocalStatement(true);
        case kHandlerKeywordId:
            return new (std::nothrow) QVHandlerKeyword;
        case kDeleteId:
            return new (std::nothrow) QVDelete;
        // These nine control-flow ids fall through to one creator that receives the id itself. An
        // id added to this group must be known there too, since the switch hands on whatever that
        // call returns, null included.
        case kBreakId:
        case kExitId:
        case kIfId:
        case kNextId:
        case kPassId:
        case kRepeatId:
        case kSwitchId:
        case kThrowId:
        case kTryId:
            return QVControlStatementCreate(id);
        case kDoId:
        case kDebugDoId:
            // Where two commands share a class, the comparison in the constructor argument tells
            // the node which one it is. Here it is true for kDebugDoId and false for kDoId. The
            // pairs below follow the same pattern, but whether the first or the second label
            // counts as true varies, so check each one.
            return new (std::nothrow) QVDoStatement(id == kDebugDoId);
        case kAnswerId:
            return new (std::nothrow) QVAnswer;
        case kAskId:
            return new (std::nothrow) QVAsk;
        case kInternalId:
            return new (std::nothrow) QVInternal;
        case kChooseId:
            return new (std::nothrow) QVChoose;
        case kReplyId:
            return new (std::nothrow) QVReply;
        case kRequestId:
            return new (std::nothrow) QVRequest;
        case kAssertId:
            return new (std::nothrow) QVAssert;
        case kEditId:
            return new (std::nothrow) QVEdit;
        case kIncludeId:
        case kRequireId:
            // True stands for require and false for include.
            return new (std::nothrow) QVInclude(id == kRequireId);
        case kCreateId:
            return new (std::nothrow) QVCreate;
        case kLaunchId:
            return new (std::nothrow) QVLaunch;
        case kRenameId:
            return new (std::nothrow) QVRename;
        case kMarkId:
        case kUnmarkId:
            return new (std::nothrow) QVMark(id == kMarkId);
        case kRelayerId:
            return new (std::nothrow) QVRelayer;
        case kResolveId:
            return new (std::nothrow) QVResolve;
        case kBreakpointId:
            return new (std::nothrow) QVBreakpointStatement;
        case kOpenId:
            return new (std::nothrow) QVOpen;
        case kCloseId:
            return new (std::nothrow) QVClose;
        case kReadId:
            return new (std::nothrow) QVRead;
        case kWriteId:
            return new (std::nothrow) QVWrite;
        case kSeekId:
            return new (std::nothrow) QVSeek;
        case kKillId:
            return new (std::nothrow) QVKill;
        case kEncryptId:
        case kDecryptId:
            // The second label is the true one: decrypt passes true and encrypt passes false.
            return new (std::nothrow) QVCipherStatement(id == kDecryptId);
        case kFilterId:
            return new (std::nothrow) QVFilter;
        case kSortId:
            return new (std::nothrow) QVSort;
        case kFindId:
            return new (std::nothrow) QVFind;
        case kReplaceId:
            return new (std::nothrow) QVReplace;
        case kCombineId:
        case kSplitId:
            // Split passes true, combine passes false.
            return new (std::nothrow) QVCombineSplitStatement(id == kSplitId);
        case kUnionId:
            // The four set operations have one case each because they differ by an enumerator of
            // the class, and a bool couldn't tell four apart.
            return new (std::nothrow) QVSetOperationStatement(QVSetOperationStatement::kUnion);
        case kIntersectId:
            return new (std::nothrow) QVSetOperationStatement(QVSetOperationStatement::kIntersect);
        case kDifferenceId:
            return new (std::nothrow) QVSetOperationStatement(QVSetOperationStatement::kDifference);
        case kSymmetricId:
            return new (std::nothrow)
                QVSetOperationStatement(QVSetOperationStatement::kSymmetricDifference);
        case kConvertId:
            return new (std::nothrow) QVConvert;
        case kQuitId:
            return new (std::nothrow) QVQuit;
        case kStartId:
        case kLibraryId:
        case kStopId:
            // Three commands are told apart by two flags: start gives (true, false), library gives
            // (true, true) and stop gives (false, false). The first flag is written as a test
            // against stop so that library counts as a kind of start.
            return new (std::nothrow) QVStartStop(id != kStopId, id == kLibraryId);
        case kWaitId:
            return new (std::nothrow) QVWait;
        case kSendId:
        case kCallId:
            // Send passes true and call passes false.
            return new (std::nothrow) QVSend(id == kSendId);
        case kCancelId:
            return new (std::nothrow) QVCancel;
        case kDispatchId:
            return new (std::nothrow) QVDispatch;
        case kLogId:
            return new (std::nothrow) QVLog;
        case kInsertId:
        case kRemoveId:
            // Insert passes true and remove passes false.
            return new (std::nothrow) QVScriptLayerStatement(id == kInsertId);
        case kCloneId:
            return new (std::nothrow) QVClone;
        case kCopyId:
            return new (std::nothrow) QVCopy;
        case kCutId:
            return new (std::nothrow) QVCut;
        case kPasteId:
            return new (std::nothrow) QVPaste;
        case kGroupId:
            return new (std::nothrow) QVGroupStatement;
        case kUngroupId:
            return new (std::nothrow) QVUngroup;
        case kPlaceId:
            return new (std::nothrow) QVPlace;
        case kDisableId:
        case kEnableId:
            // The property has the negative sense, so disable passes true and enable passes false.
            // Testing for kEnableId here would turn both commands around.
            return new (std::nothrow) QVSetFlag(kDisabledProperty, id == kDisableId);
        case kHiliteId:
        case kUnhiliteId:
            // This property has the positive sense, so here it is the plain command, hilite, that
            // passes true.
            return new (std::nothrow) QVSetFlag(kHiliteProperty, id == kHiliteId);
        case kBeepId:
            return new (std::nothrow) QVBeep;
        case kClickId:
            return new (std::nothrow) QVClick;
        case kDragId:
            return new (std::nothrow) QVDrag;
        case kDoMenuId:
            return new (std::nothrow) QVDoMenu;
        case kTypeId:
            return new (std::nothrow) QVType;
        case kSelectId:
            return new (std::nothrow) QVSelect;
        case kGrabId:
            return new (std::nothrow) QVGrab;
        case kCropId:
            return new (std::nothrow) QVCrop;
        case kFlipId:
            return new (std::nothrow) QVFlip;
        case kRotateId:
            return new (std::nothrow) QVRotate;
        case kPrepareId:
            return new (std::nothrow) QVPrepare;
        case kResetId:
            return new (std::nothrow) QVReset;
        case kImportId:
            return new (std::nothrow) QVImport;
        case kExportId:
            return new (std::nothrow) QVExport;
        case kUndoId:
            return new (std::nothrow) QVUndo;
        case kRedoId:
            return new (std::nothrow) QVRedo;
        case kRevertId:
            return new (std::nothrow) QVRevert;
        case kDefineId:
        case kUndefineId:
            // Define passes true and undefine passes false.
            return new (std::nothrow) QVDefine(id == kDefineId);
        case kSaveId:
            return new (std::nothrow) QVSave;
        case kCompactId:
            return new (std::nothrow) QVCompactStatement;
        case kGoId:
            return new (std::nothrow) QVGo;
        case kPushId:
            return new (std::nothrow) QVPush;
        case kPopId:
            return new (std::nothrow) QVPop;
        case kHideId:
        case kShowId:
            // True means show, although the class name puts hide first.
            return new (std::nothrow) QVHideShow(id == kShowId);
        case kLockId:
        case kUnlockId:
            return new (std::nothrow) QVLock(id == kLockId);
        case kVisualId:
            return new (std::nothrow) QVVisualEffectCommand;
        case kToplevelId:
        case kModelessId:
        case kPaletteId:
        case kModalId:
        case kSheetId:
        case kDrawerId:
        case kPulldownId:
        case kPopupId:
        case kOptionId:
            // One class covers all nine window modes. The id is translated first, so the node
            // receives a mode and not the command id.
            return new (std::nothrow) QVSubwindow(WindowMode(id));
        case kMoveId:
            return new (std::nothrow) QVMove;
        case kFocusId:
            return new (std::nothrow) QVFocus;
        case kAcceptId:
            return new (std::nothrow) QVAccept;
        case kSecureId:
            return new (std::nothrow) QVSecure;
        case kLoadId:
            return new (std::nothrow) QVLoad;
        case kUnloadId:
            return new (std::nothrow) QVUnload;
        case kPostId:
            return new (std::nothrow) QVPost;
        case kPrintId:
            return new (std::nothrow) QVPrint;
        case kPlayId:
            return new (std::nothrow) QVPlay(false);
        case kRecordId:
            return new (std::nothrow) QVRecord;
        // A caller can't detect an unknown id from the return value, because it gets a usable node
        // here and not null.
        default:
            // An id of no command (a literal line, an unknown id): the plain statement, which
            // fails cleanly when run.
            return new (std::nothrow) QVStatement;
    }
}

QVExpression* QVNewFunction(uint16_t id) {
    // Ids without a row (template words, unknown ids) make no node.
    const QVFunctionRow* row = QVFunctionRowLookup(id);
    // Null means that the id has no row or that QVFunctionCreate itself returned null, and the
    // pointer alone doesn't say which. The row is dereferenced only after the test.
    return row != nullptr ? QVFunctionCreate(*row) : nullptr;
}

QVExpression* QVNewOperator(uint16_t id) {
    // The id is passed on unchecked, so the binding ranks and the plain node for an unknown id
    // that the header promises rest on QVOperatorNodeCreate.
    return QVOperatorNodeCreate(id);
}

}  // extern "C"
