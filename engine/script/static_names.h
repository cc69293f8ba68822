// The static names: the interned names the engine compares messages and keywords with and
// sends its messages by. Made by QVEngineCreateStaticNames in table order and released by
// QVEngineReleaseStaticNames; every message the engine sends is one of these.
#pragma once

#include <cstdint>

#include "foundation/value.h"

// The release of the build (major, minor and patch, then the stage) and its build number,
// which the version and buildnumber functions answer.
constexpr const char* kQVEngineVersionText = "1.0.0-alpha-1";
// As a constexpr at namespace scope this has internal linkage: many files can include the header
// without a clash of definitions, but each of them has the number compiled in, so a new number
// reaches a file only when that file is compiled again.
constexpr int32_t kQVEngineBuildNumber = 1000;

// One row of the table: the text and the variable that holds its name, with the text's length
// and caseless hash worked out when the program is built (every text is plain ASCII).
struct QVStaticNameEntry {
    // consteval makes the whole constructor run in the compiler, so a row needs no work at
    // start-up and a text that breaks a rule stops the build. It also means that entry_name must
    // be the address of a variable with static storage, such as &gQVNameMsg, and that entry_text
    // must be readable by the compiler. length and hash both come from entry_text, so they cannot
    // drift away from it.
    consteval QVStaticNameEntry(const char* entry_text, QVNameRef* entry_name)
        : text(entry_text),
          name(entry_name),
          length(LengthOf(entry_text)),
          hash(CaselessHashOf(entry_text)) {}

    // Points at the caller's characters without copying them, so they must live as long as the row
    // does; a string literal does.
    const char* text;
    // The address of the variable and not the name itself: the row is fixed when the program is
    // built, while the variable is filled later by QVEngineCreateStaticNames. Read through it only
    // after the name has been made.
    QVNameRef* name;
    // Counts the bytes before the terminating zero, which for ASCII is also the number of
    // characters: "msg" gives 3.
    uint32_t length;
    // Texts that differ only in the case of their letters have the same hash, and different texts
    // may share one by chance, so an equal hash does not prove an equal text.
    uint32_t hash;

private:
    // A loop of its own because std::strlen is not constexpr in the standard library. The text
    // must not be null: reading through it would be no constant expression and the build would
    // stop. An empty text gives 0.
    static consteval uint32_t LengthOf(const char* text) {
        uint32_t length = 0;
        // For "up" the loop passes 'u' and 'p', meets the zero and leaves length at 2.
        while (text[length] != '\0')
            ++length;
        return length;
    }
    // As QVNativeCharsHash folds ASCII: upper-case letters as lower case, each byte one step.
    static consteval uint32_t CaselessHashOf(const char* text) {
        // The start value is also the result for an empty text, which makes no pass through the
        // loop. It and the multiplier below must agree with QVNativeCharsHash: a change here alone
        // would give the rows hashes that no longer match those worked out at run time.
        uint32_t hash = 2166136261u;
        // The bytes are taken strictly in order, since each step builds on the result of the one
        // before; "ab" and "ba" go through different steps.
        for (const char* c = text; *c != '\0'; ++c) {
            // Reaching the throw makes the call no constant expression, so the compiler rejects
            // the row; nothing is thrown at run time. The cast is needed where char is signed: the
            // byte 0xE9 would there read as -23, which is below 0x80 and would slip through.
            if (static_cast<unsigned char>(*c) >= 0x80) throw "a static name is plain ASCII";
            // 'M' is 77 and 'A' is 65, so 'M' becomes 77 - 65 + 97 = 109, which is 'm'. The
            // neighbours of the letters stay as they are: '[' is 91, just past 'Z' at 90.
            uint32_t unit = (*c >= 'A' && *c <= 'Z') ? uint32_t(*c - 'A' + 'a') : uint32_t(*c);
            // The unit goes in before the multiplication, which carries it into the higher bits.
            // The product keeps its low 32 bits: unsigned overflow wraps by the rules of the
            // language, so the compiler and the running program reach the same value.
            hash = (hash ^ unit) * 637696617u;
        }
        return hash;
    }
};

extern "C" {

// A new name needs three things that agree: a declaration in this list, one definition, and a row
// of kQVStaticNames with its text and the variable's address. Without the row, creation from the
// table does not reach the variable. Nothing in the type stops an assignment, but other code must
// only read these variables: a changed one would no longer hold the name its row describes.
extern QVNameRef gQVNameMsg;
extern QVNameRef gQVNameEach;
extern QVNameRef gQVNameIt;
extern QVNameRef gQVNameCancel;
extern QVNameRef gQVNameHelvetica;
// Three variables have Win32 in their identifiers: this one, gQVNameLocalWin32 and
// gQVNamePlatformWin32. The identifiers do not tell what the texts are; the rows of the table do,
// so look there before using one in place of another.
extern QVNameRef gQVNameWin32;
extern QVNameRef gQVNameVersionText;
extern QVNameRef gQVNameMetadata;
extern QVNameRef gQVNameRuns;
extern QVNameRef gQVNameStyle;
extern QVNameRef gQVNameDown;
extern QVNameRef gQVNameUp;
extern QVNameRef gQVNameEmpty;
extern QVNameRef gQVNameFiles;
extern QVNameRef gQVNameImage;
extern QVNameRef gQVNameObjects;
extern QVNameRef gQVNamePrivate;
extern QVNameRef gQVNameText;
extern QVNameRef gQVNameStyles;
extern QVNameRef gQVNameStyledtext;
extern QVNameRef gQVNameRtftext;
extern QVNameRef gQVNameHtmltext;
extern QVNameRef gQVNamePng;
extern QVNameRef gQVNameGif;
extern QVNameRef gQVNameJpeg;
extern QVNameRef gQVNameWindowsBitmap;
extern QVNameRef gQVNameWindowsMetafile;
extern QVNameRef gQVNameWindowsEnhancedMetafile;
extern QVNameRef gQVNameRtf;
extern QVNameRef gQVNameHtml;
extern QVNameRef gQVNameBrowser;
extern QVNameRef gQVNameCommandLine;
extern QVNameRef gQVNameDevelopment;
extern QVNameRef gQVNameDevelopmentCommandLine;
extern QVNameRef gQVNameHelperApplication;
extern QVNameRef gQVNameInstaller;
extern QVNameRef gQVNameInstallerCommandLine;
extern QVNameRef gQVNameMobile;
extern QVNameRef gQVNamePlayer;
extern QVNameRef gQVNameServer;
extern QVNameRef gQVNameStandaloneApplication;
extern QVNameRef gQVNameAll;
extern QVNameRef gQVNameAutokey;
extern QVNameRef gQVNameDisk;
extern QVNameRef gQVNameActivate;
extern QVNameRef gQVNameHighlevel;
extern QVNameRef gQVNameSystem;
extern QVNameRef gQVNameAnsi;
extern QVNameRef gQVNameArabic;
extern QVNameRef gQVNameBulgarian;
extern QVNameRef gQVNameChinese;
extern QVNameRef gQVNameEnglish;
extern QVNameRef gQVNameGreek;
extern QVNameRef gQVNameHebrew;
extern QVNameRef gQVNameJapanese;
extern QVNameRef gQVNameKorean;
extern QVNameRef gQVNameLithuanian;
extern QVNameRef gQVNamePolish;
extern QVNameRef gQVNameRoman;
extern QVNameRef gQVNameRussian;
extern QVNameRef gQVNameSimpleChinese;
extern QVNameRef gQVNameThai;
extern QVNameRef gQVNameTurkish;
extern QVNameRef gQVNameUkrainian;
extern QVNameRef gQVNameUnicode;
extern QVNameRef gQVNameUtf8;
extern QVNameRef gQVNameVietnamese;
extern QVNameRef gQVNameW;
extern QVNameRef gQVNameAsterisk;
extern QVNameRef gQVNamePlain;
extern QVNameRef gQVNameBold;
extern QVNameRef gQVNameItalic;
extern QVNameRef gQVNameBoldItalic;
extern QVNameRef gQVNameUnknown;
extern QVNameRef gQVNameLocalMac;
extern QVNameRef gQVNameLocalWin32;
extern QVNameRef gQVNameAndroid;
extern QVNameRef gQVNameIphone;
extern QVNameRef gQVNameWince;
extern QVNameRef gQVNameMacOS;
extern QVNameRef gQVNamePlatformWin32;
extern QVNameRef gQVNameDone;
extern QVNameRef gQVNameStaticGray;
extern QVNameRef gQVNameGrayScale;
extern QVNameRef gQVNameStaticColor;
extern QVNameRef gQVNamePseudoColor;
extern QVNameRef gQVNameTrueColor;
extern QVNameRef gQVNameDirectColor;
extern QVNameRef gQVNameBounds;
extern QVNameRef gQVNamePixels;
extern QVNameRef gQVNameOpaquePixels;
extern QVNameRef gQVNameDesktop;
extern QVNameRef gQVNameDocuments;
extern QVNameRef gQVNameEngine;
extern QVNameRef gQVNameResources;
extern QVNameRef gQVNameFonts;
extern QVNameRef gQVNameHome;
extern QVNameRef gQVNameStart;
extern QVNameRef gQVNameTemporary;
extern QVNameRef gQVNameSupport;
extern QVNameRef gQVNameApple;
extern QVNameRef gQVNameControl;
extern QVNameRef gQVNameExtension;
extern QVNameRef gQVNamePreferences;
extern QVNameRef gQVNameUnhandled;
extern QVNameRef gQVNameHandled;
extern QVNameRef gQVNamePassed;
extern QVNameRef gQVNamePageSetupDialog;
extern QVNameRef gQVNamePagesetup;
extern QVNameRef gQVNamePrintDialog;
extern QVNameRef gQVNamePrinter;
extern QVNameRef gQVNameColorChooser;
extern QVNameRef gQVNameColor;
extern QVNameRef gQVNameFileSelector;
extern QVNameRef gQVNameFile;
extern QVNameRef gQVNameFolder;
extern QVNameRef gQVNameFolders;
extern QVNameRef gQVNameAnswerDialog;
extern QVNameRef gQVNameAskDialog;
extern QVNameRef gQVNameClear;
extern QVNameRef gQVNameEffect;
extern QVNameRef gQVNameError;
extern QVNameRef gQVNameInformation;
extern QVNameRef gQVNamePassword;
extern QVNameRef gQVNameProgram;
extern QVNameRef gQVNameQuestion;
extern QVNameRef gQVNameRecord;
extern QVNameRef gQVNameTitled;
extern QVNameRef gQVNameWarning;
extern QVNameRef gQVNameMessageBox;
extern QVNameRef gQVNameMsgchanged;
extern QVNameRef gQVNameHyperCardImportStatus;
extern QVNameRef gQVNameAppleEvent;
extern QVNameRef gQVNameArrowKey;
extern QVNameRef gQVNameAssertError;
extern QVNameRef gQVNameBackspaceKey;
extern QVNameRef gQVNameCloseBackground;
extern QVNameRef gQVNameCloseCard;
extern QVNameRef gQVNameCloseControl;
extern QVNameRef gQVNameCloseField;
extern QVNameRef gQVNameCloseStack;
extern QVNameRef gQVNameCloseStackRequest;
extern QVNameRef gQVNameColorChanged;
extern QVNameRef gQVNameCommandKeyDown;
extern QVNameRef gQVNameControlKeyDown;
extern QVNameRef gQVNameCopyKey;
extern QVNameRef gQVNameCurrentTimeChanged;
extern QVNameRef gQVNameCutKey;
extern QVNameRef gQVNameDebugStr;
extern QVNameRef gQVNameDeleteBackground;
extern QVNameRef gQVNameDeleteButton;
extern QVNameRef gQVNameDeleteCard;
extern QVNameRef gQVNameDeleteEPS;
extern QVNameRef gQVNameDeleteField;
extern QVNameRef gQVNameDeleteGraphic;
extern QVNameRef gQVNameDeleteGroup;
extern QVNameRef gQVNameDeleteImage;
extern QVNameRef gQVNameDeleteKey;
extern QVNameRef gQVNameDeleteScrollbar;
extern QVNameRef gQVNameDeletePlayer;
extern QVNameRef gQVNameDeleteStack;
extern QVNameRef gQVNameDeleteWidget;
extern QVNameRef gQVNameDeleteURL;
extern QVNameRef gQVNameDesktopChanged;
extern QVNameRef gQVNameDragDrop;
extern QVNameRef gQVNameDragEnd;
extern QVNameRef gQVNameDragEnter;
extern QVNameRef gQVNameDragLeave;
extern QVNameRef gQVNameDragMove;
extern QVNameRef gQVNameDragStart;
extern QVNameRef gQVNameEditScript;
extern QVNameRef gQVNameEnterInField;
extern QVNameRef gQVNameEnterKey;
extern QVNameRef gQVNameErrorDialog;
extern QVNameRef gQVNameEscapeKey;
extern QVNameRef gQVNameEval;
extern QVNameRef gQVNameExitField;
extern QVNameRef gQVNameFocusIn;
extern QVNameRef gQVNameFocusOut;
extern QVNameRef gQVNameFunctionKey;
extern QVNameRef gQVNameGetCachedURLs;
extern QVNameRef gQVNameGetURL;
extern QVNameRef gQVNameGetURLStatus;
extern QVNameRef gQVNameGradientEditEnded;
extern QVNameRef gQVNameGradientEditStarted;
extern QVNameRef gQVNameHelp;
extern QVNameRef gQVNameHotSpotClicked;
extern QVNameRef gQVNameIconMenuPick;
extern QVNameRef gQVNameIconMenuOpening;
extern QVNameRef gQVNameStatusIconMenuPick;
extern QVNameRef gQVNameStatusIconMenuOpening;
extern QVNameRef gQVNameStatusIconClick;
extern QVNameRef gQVNameStatusIconDoubleClick;
extern QVNameRef gQVNameIconifyStack;
extern QVNameRef gQVNameIdChanged;
extern QVNameRef gQVNameIdle;
// The three Internal variables differ only in the digit at the end, which is easily mistaken in a
// comparison.
extern QVNameRef gQVNameInternal;
extern QVNameRef gQVNameInternal2;
extern QVNameRef gQVNameInternal3;
extern QVNameRef gQVNameKeyDown;
extern QVNameRef gQVNameKeyUp;
extern QVNameRef gQVNameKeyboardActivated;
extern QVNameRef gQVNameKeyboardDeactivated;
extern QVNameRef gQVNameLibraryStack;
extern QVNameRef gQVNameLinkClicked;
extern QVNameRef gQVNameLoadURL;
extern QVNameRef gQVNameMainStackChanged;
// Differs from gQVNameMainStackChanged in more than the prefix: here it is Stacks, in the plural.
extern QVNameRef gQVNameUnderscoreMainStacksChanged;
extern QVNameRef gQVNameMenuPick;
extern QVNameRef gQVNameMessage;
extern QVNameRef gQVNameMessageHandled;
extern QVNameRef gQVNameMessageNotHandled;
extern QVNameRef gQVNameMouseDoubleDown;
extern QVNameRef gQVNameMouseDoubleUp;
extern QVNameRef gQVNameMouseDown;
extern QVNameRef gQVNameMouseDownInBackdrop;
extern QVNameRef gQVNameMouseEnter;
extern QVNameRef gQVNameMouseLeave;
extern QVNameRef gQVNameMouseMove;
extern QVNameRef gQVNameMouseRelease;
extern QVNameRef gQVNameMouseStillDown;
extern QVNameRef gQVNameMouseUp;
extern QVNameRef gQVNameMouseUpInBackdrop;
extern QVNameRef gQVNameMouseWithin;
extern QVNameRef gQVNameMoveControl;
extern QVNameRef gQVNameMoveStack;
extern QVNameRef gQVNameMoveStopped;
extern QVNameRef gQVNameMovieTouched;
extern QVNameRef gQVNameNameChanged;
extern QVNameRef gQVNameNewBackground;
extern QVNameRef gQVNameNewCard;
extern QVNameRef gQVNameNewStack;
extern QVNameRef gQVNameNewTool;
extern QVNameRef gQVNameNodeChanged;
extern QVNameRef gQVNameObjectSelectionEnded;
extern QVNameRef gQVNameObjectSelectionStarted;
extern QVNameRef gQVNameOpenBackground;
extern QVNameRef gQVNameOpenCard;
extern QVNameRef gQVNameOpenControl;
extern QVNameRef gQVNameOpenField;
extern QVNameRef gQVNameOpenStack;
extern QVNameRef gQVNameOptionKeyDown;
extern QVNameRef gQVNamePasteKey;
extern QVNameRef gQVNamePlayPaused;
extern QVNameRef gQVNamePlayRateChanged;
extern QVNameRef gQVNamePlayStarted;
extern QVNameRef gQVNamePlayStopped;
extern QVNameRef gQVNamePostURL;
extern QVNameRef gQVNamePreOpenBackground;
extern QVNameRef gQVNamePreOpenCard;
extern QVNameRef gQVNamePreOpenControl;
extern QVNameRef gQVNamePreOpenStack;
extern QVNameRef gQVNamePropertyChanged;
extern QVNameRef gQVNamePutURL;
extern QVNameRef gQVNameQTDebugStr;
extern QVNameRef gQVNameRawKeyDown;
extern QVNameRef gQVNameRawKeyUp;
extern QVNameRef gQVNameRelaunch;
extern QVNameRef gQVNameReleaseStack;
extern QVNameRef gQVNameReloadStack;
extern QVNameRef gQVNameResizeControl;
extern QVNameRef gQVNameResizeControlEnded;
extern QVNameRef gQVNameResizeControlStarted;
extern QVNameRef gQVNameResizeStack;
extern QVNameRef gQVNameResolutionError;
extern QVNameRef gQVNameResume;
extern QVNameRef gQVNameResumeStack;
extern QVNameRef gQVNameReturnInField;
extern QVNameRef gQVNameReturnKey;
extern QVNameRef gQVNameSaveStackRequest;
extern QVNameRef gQVNameScriptParsingError;
extern QVNameRef gQVNameScriptExecutionError;
extern QVNameRef gQVNameScrollbarBeginning;
extern QVNameRef gQVNameScrollbarDrag;
extern QVNameRef gQVNameScrollbarEnd;
extern QVNameRef gQVNameScrollbarLineDec;
extern QVNameRef gQVNameScrollbarLineInc;
extern QVNameRef gQVNameScrollbarPageDec;
extern QVNameRef gQVNameScrollbarPageInc;
extern QVNameRef gQVNameSelectedObjectChanged;
extern QVNameRef gQVNameSelectionChanged;
extern QVNameRef gQVNameShell;
extern QVNameRef gQVNameSignal;
extern QVNameRef gQVNameShutDown;
extern QVNameRef gQVNameShutDownRequest;
extern QVNameRef gQVNameSocketError;
extern QVNameRef gQVNameSocketClosed;
extern QVNameRef gQVNameSocketTimeout;
extern QVNameRef gQVNameStartUp;
extern QVNameRef gQVNameSuspend;
extern QVNameRef gQVNameSuspendStack;
extern QVNameRef gQVNameTabKey;
extern QVNameRef gQVNameTextChanged;
extern QVNameRef gQVNameTrace;
extern QVNameRef gQVNameTraceBreak;
extern QVNameRef gQVNameTraceDone;
extern QVNameRef gQVNameTraceError;
extern QVNameRef gQVNameUndoChanged;
extern QVNameRef gQVNameUndoKey;
extern QVNameRef gQVNameUniconifyStack;
extern QVNameRef gQVNameUnloadURL;
extern QVNameRef gQVNameUpdateScreen;
extern QVNameRef gQVNameUpdateVariable;
extern QVNameRef gQVNameSystemAppearanceChanged;
extern QVNameRef gQVNameDeleteAudioclip;
extern QVNameRef gQVNameDeleteVideoclip;
extern QVNameRef gQVNameNewAudioclip;
extern QVNameRef gQVNameNewVideoclip;
// The Bracketed variables are separate from those without the prefix: gQVNameText and
// gQVNameBracketedText are two variables, and so are gQVNameSystem and gQVNameBracketedSystem. The
// row of each settles which text it stands for.
extern QVNameRef gQVNameBracketedDefault;
extern QVNameRef gQVNameBracketedStyledText;
extern QVNameRef gQVNameBracketedMenu;
extern QVNameRef gQVNameBracketedText;
extern QVNameRef gQVNameBracketedMessage;
extern QVNameRef gQVNameBracketedTooltip;
extern QVNameRef gQVNameBracketedSystem;

// The table, in order, and its length.
extern const QVStaticNameEntry kQVStaticNames[];
// The array above is declared without a size, so sizeof cannot measure it here, and code that
// walks the table must take its end from this count. The rows run from 0 to kQVStaticNameCount -
// 1.
extern const uint32_t kQVStaticNameCount;

// False, with the out-of-memory error pending, when a name cannot be made; the names made stay
// for QVEngineReleaseStaticNames.
[[nodiscard]] bool QVEngineCreateStaticNames(void);
// Needed after a QVEngineCreateStaticNames that returned false as well as after one that
// succeeded. Afterwards the variables must not be used as names until they have been made again.
void QVEngineReleaseStaticNames(void);

}  // extern "C"
