// The static names and their table.
#include "engine/script/static_names.h"

#include <cstring>

#include "foundation/name.h"

extern "C" {

// Every variable below starts null, and null means not created: QVEngineCreateStaticNames fills
// those that are null, and QVEngineReleaseStaticNames puts null back. The initialisers are
// constants, so the nulls are in place before any run-time initialiser of the program. Code that
// reads a variable before the create call, or after the release, gets null and not a name.
QVNameRef gQVNameMsg = nullptr;
QVNameRef gQVNameEach = nullptr;
QVNameRef gQVNameIt = nullptr;
// The capital is part of the text: the table creates this one from "Cancel", while "msg", "each"
// and "it" are lower case. The spelling in the table, not the variable's own name, decides which
// name is created.
QVNameRef gQVNameCancel = nullptr;
QVNameRef gQVNameHelvetica = nullptr;
// Two variables are created from the text "Win32", this one and gQVNamePlatformWin32. Each has its
// own table row, so each is created and released on its own, and a change of one text leaves the
// other as it was.
QVNameRef gQVNameWin32 = nullptr;
// The table takes this text from the constant kQVEngineVersionText and not from a literal, so the
// name follows that constant and needs no edit here when it changes.
QVNameRef gQVNameVersionText = nullptr;
QVNameRef gQVNameMetadata = nullptr;
QVNameRef gQVNameRuns = nullptr;
QVNameRef gQVNameStyle = nullptr;
// "down" and "up" are whole names. Longer words that end the same way, such as "keyDown" and
// "mouseUp", have their own variables further on and are not built from these.
QVNameRef gQVNameDown = nullptr;
QVNameRef gQVNameUp = nullptr;
// This is the name spelled "empty", a word of five letters, and not a name without characters.
QVNameRef gQVNameEmpty = nullptr;
QVNameRef gQVNameFiles = nullptr;
QVNameRef gQVNameImage = nullptr;
QVNameRef gQVNameObjects = nullptr;
QVNameRef gQVNamePrivate = nullptr;
// Several close texts are kept apart here: "text", "styles", "styledtext", and near the end of the
// table "(Text)" and "(Styled Text)". Each has its own variable, so pick by the full text in the
// table row.
QVNameRef gQVNameText = nullptr;
QVNameRef gQVNameStyles = nullptr;
QVNameRef gQVNameStyledtext = nullptr;
// "rtftext" and "htmltext" are separate names from the shorter "rtf" and "html" below. All have
// the same type, so the compiler does not notice when one is used for the other.
QVNameRef gQVNameRtftext = nullptr;
QVNameRef gQVNameHtmltext = nullptr;
QVNameRef gQVNamePng = nullptr;
QVNameRef gQVNameGif = nullptr;
QVNameRef gQVNameJpeg = nullptr;
// The text has spaces where the variable has capitals: "windows bitmap", and likewise "windows
// metafile" and "windows enhanced metafile" for the next two.
QVNameRef gQVNameWindowsBitmap = nullptr;
QVNameRef gQVNameWindowsMetafile = nullptr;
QVNameRef gQVNameWindowsEnhancedMetafile = nullptr;
QVNameRef gQVNameRtf = nullptr;
QVNameRef gQVNameHtml = nullptr;
QVNameRef gQVNameBrowser = nullptr;
// Combined texts are names of their own: "command line", "development command line" and "installer
// command line" each have a row, and none is put together at run time from its parts.
QVNameRef gQVNameCommandLine = nullptr;
QVNameRef gQVNameDevelopment = nullptr;
QVNameRef gQVNameDevelopmentCommandLine = nullptr;
QVNameRef gQVNameHelperApplication = nullptr;
QVNameRef gQVNameInstaller = nullptr;
QVNameRef gQVNameInstallerCommandLine = nullptr;
QVNameRef gQVNameMobile = nullptr;
QVNameRef gQVNamePlayer = nullptr;
QVNameRef gQVNameServer = nullptr;
QVNameRef gQVNameStandaloneApplication = nullptr;
// The next few are plain lower-case words, each the variable's last part in small letters:
// gQVNameHighlevel is created from "highlevel", without a capital in the middle.
QVNameRef gQVNameAll = nullptr;
QVNameRef gQVNameAutokey = nullptr;
QVNameRef gQVNameDisk = nullptr;
QVNameRef gQVNameActivate = nullptr;
QVNameRef gQVNameHighlevel = nullptr;
QVNameRef gQVNameSystem = nullptr;
// From here to gQVNameVietnamese the texts are lower case, apart from the inner capital of
// "simpleChinese". "ansi", "unicode" and "utf8" stand in the same run as the language words.
QVNameRef gQVNameAnsi = nullptr;
QVNameRef gQVNameArabic = nullptr;
QVNameRef gQVNameBulgarian = nullptr;
QVNameRef gQVNameChinese = nullptr;
QVNameRef gQVNameEnglish = nullptr;
QVNameRef gQVNameGreek = nullptr;
QVNameRef gQVNameHebrew = nullptr;
QVNameRef gQVNameJapanese = nullptr;
QVNameRef gQVNameKorean = nullptr;
QVNameRef gQVNameLithuanian = nullptr;
QVNameRef gQVNamePolish = nullptr;
QVNameRef gQVNameRoman = nullptr;
QVNameRef gQVNameRussian = nullptr;
// The text is "simpleChinese" in one word, and it is a separate name from "chinese".
QVNameRef gQVNameSimpleChinese = nullptr;
QVNameRef gQVNameThai = nullptr;
QVNameRef gQVNameTurkish = nullptr;
QVNameRef gQVNameUkrainian = nullptr;
QVNameRef gQVNameUnicode = nullptr;
QVNameRef gQVNameUtf8 = nullptr;
QVNameRef gQVNameVietnamese = nullptr;
QVNameRef gQVNameW = nullptr;
// The text is the single character "*", which cannot be part of a C++ identifier, so the variable
// spells it out.
QVNameRef gQVNameAsterisk = nullptr;
QVNameRef gQVNamePlain = nullptr;
QVNameRef gQVNameBold = nullptr;
QVNameRef gQVNameItalic = nullptr;
// The text is "bold-italic" with a hyphen. It is one name, not a pair made from "bold" and
// "italic", so code that holds those two still needs this variable for the combination.
QVNameRef gQVNameBoldItalic = nullptr;
QVNameRef gQVNameUnknown = nullptr;
// "local Mac" and "local Win32" have a space and a capital in the second word, unlike the
// lower-case "android", "iphone" and "wince" that follow.
QVNameRef gQVNameLocalMac = nullptr;
QVNameRef gQVNameLocalWin32 = nullptr;
QVNameRef gQVNameAndroid = nullptr;
QVNameRef gQVNameIphone = nullptr;
QVNameRef gQVNameWince = nullptr;
// The text is "Mac OS" with a space, though the variable's name runs the words together.
QVNameRef gQVNameMacOS = nullptr;
// Has the same text as gQVNameWin32. Whether the two references are equal is up to the name
// library, and nothing in this table relies on it.
QVNameRef gQVNamePlatformWin32 = nullptr;
QVNameRef gQVNameDone = nullptr;
// The six names from here to gQVNameDirectColor keep the inner capitals in their texts, as in
// "StaticGray" and "TrueColor".
QVNameRef gQVNameStaticGray = nullptr;
QVNameRef gQVNameGrayScale = nullptr;
QVNameRef gQVNameStaticColor = nullptr;
QVNameRef gQVNamePseudoColor = nullptr;
QVNameRef gQVNameTrueColor = nullptr;
QVNameRef gQVNameDirectColor = nullptr;
QVNameRef gQVNameBounds = nullptr;
QVNameRef gQVNamePixels = nullptr;
// "opaque pixels" has a space and is a separate name from "pixels" above.
QVNameRef gQVNameOpaquePixels = nullptr;
// From here to gQVNameSupport the texts are single lower-case words. The four after them, up to
// gQVNamePreferences, begin with a capital, as in "Extension".
QVNameRef gQVNameDesktop = nullptr;
QVNameRef gQVNameDocuments = nullptr;
QVNameRef gQVNameEngine = nullptr;
QVNameRef gQVNameResources = nullptr;
QVNameRef gQVNameFonts = nullptr;
QVNameRef gQVNameHome = nullptr;
// "start" is not a short form of "startUp"; that one has its own variable, gQVNameStartUp.
QVNameRef gQVNameStart = nullptr;
QVNameRef gQVNameTemporary = nullptr;
QVNameRef gQVNameSupport = nullptr;
QVNameRef gQVNameApple = nullptr;
QVNameRef gQVNameControl = nullptr;
QVNameRef gQVNameExtension = nullptr;
QVNameRef gQVNamePreferences = nullptr;
// The three words "unhandled", "handled" and "passed" are separate names, and the later
// "messageHandled" and "messageNotHandled" are separate again.
QVNameRef gQVNameUnhandled = nullptr;
QVNameRef gQVNameHandled = nullptr;
QVNameRef gQVNamePassed = nullptr;
// The variables with Dialog in this part are created from titles with spaces and capitals, here
// "Page Setup Dialog". The similar gQVNamePagesetup is the one word "pagesetup", so the two cannot
// stand in for each other.
QVNameRef gQVNamePageSetupDialog = nullptr;
QVNameRef gQVNamePagesetup = nullptr;
QVNameRef gQVNamePrintDialog = nullptr;
QVNameRef gQVNamePrinter = nullptr;
// "Color Chooser" and "File Selector" are written as titles, while the neighbours "color" and
// "file" are lower-case words.
QVNameRef gQVNameColorChooser = nullptr;
QVNameRef gQVNameColor = nullptr;
QVNameRef gQVNameFileSelector = nullptr;
QVNameRef gQVNameFile = nullptr;
// Singular and plural are different names: "folder" and "folders" here, as with "file" and the
// earlier "files". An s added to or dropped from a variable may still compile and then refers to
// the other name.
QVNameRef gQVNameFolder = nullptr;
QVNameRef gQVNameFolders = nullptr;
QVNameRef gQVNameAnswerDialog = nullptr;
QVNameRef gQVNameAskDialog = nullptr;
QVNameRef gQVNameClear = nullptr;
QVNameRef gQVNameEffect = nullptr;
// "error" is the bare word; "errorDialog", "assertError" and "socketError" are names with
// variables of their own.
QVNameRef gQVNameError = nullptr;
QVNameRef gQVNameInformation = nullptr;
QVNameRef gQVNamePassword = nullptr;
QVNameRef gQVNameProgram = nullptr;
QVNameRef gQVNameQuestion = nullptr;
QVNameRef gQVNameRecord = nullptr;
QVNameRef gQVNameTitled = nullptr;
QVNameRef gQVNameWarning = nullptr;
// "Message Box" is one of several close texts. The others are "msg", "message", "msgchanged" and
// "(Message)", each with its own variable.
QVNameRef gQVNameMessageBox = nullptr;
QVNameRef gQVNameMsgchanged = nullptr;
QVNameRef gQVNameHyperCardImportStatus = nullptr;
// From here to gQVNameNewVideoclip the text is as a rule the variable's name after gQVName with
// its first letter made small: gQVNameAppleEvent gives "appleEvent". The exceptions are
// gQVNameUnderscoreMainStacksChanged and gQVNameQTDebugStr.
QVNameRef gQVNameAppleEvent = nullptr;
QVNameRef gQVNameArrowKey = nullptr;
QVNameRef gQVNameAssertError = nullptr;
QVNameRef gQVNameBackspaceKey = nullptr;
QVNameRef gQVNameCloseBackground = nullptr;
QVNameRef gQVNameCloseCard = nullptr;
QVNameRef gQVNameCloseControl = nullptr;
QVNameRef gQVNameCloseField = nullptr;
QVNameRef gQVNameCloseStack = nullptr;
QVNameRef gQVNameCloseStackRequest = nullptr;
QVNameRef gQVNameColorChanged = nullptr;
QVNameRef gQVNameCommandKeyDown = nullptr;
QVNameRef gQVNameControlKeyDown = nullptr;
QVNameRef gQVNameCopyKey = nullptr;
QVNameRef gQVNameCurrentTimeChanged = nullptr;
QVNameRef gQVNameCutKey = nullptr;
QVNameRef gQVNameDebugStr = nullptr;
QVNameRef gQVNameDeleteBackground = nullptr;
QVNameRef gQVNameDeleteButton = nullptr;
QVNameRef gQVNameDeleteCard = nullptr;
QVNameRef gQVNameDeleteEPS = nullptr;
QVNameRef gQVNameDeleteField = nullptr;
QVNameRef gQVNameDeleteGraphic = nullptr;
QVNameRef gQVNameDeleteGroup = nullptr;
QVNameRef gQVNameDeleteImage = nullptr;
QVNameRef gQVNameDeleteKey = nullptr;
// This one stands before gQVNameDeletePlayer, here and in the table, so the run is not strictly
// alphabetical. Code that searches the table by text has to walk it and cannot halve it.
QVNameRef gQVNameDeleteScrollbar = nullptr;
QVNameRef gQVNameDeletePlayer = nullptr;
QVNameRef gQVNameDeleteStack = nullptr;
QVNameRef gQVNameDeleteWidget = nullptr;
// URL stays in capitals inside the text, as in "deleteURL", "getCachedURLs" and "loadURL", and so
// does EPS in "deleteEPS".
QVNameRef gQVNameDeleteURL = nullptr;
QVNameRef gQVNameDesktopChanged = nullptr;
QVNameRef gQVNameDragDrop = nullptr;
QVNameRef gQVNameDragEnd = nullptr;
QVNameRef gQVNameDragEnter = nullptr;
QVNameRef gQVNameDragLeave = nullptr;
QVNameRef gQVNameDragMove = nullptr;
QVNameRef gQVNameDragStart = nullptr;
QVNameRef gQVNameEditScript = nullptr;
QVNameRef gQVNameEnterInField = nullptr;
QVNameRef gQVNameEnterKey = nullptr;
QVNameRef gQVNameErrorDialog = nullptr;
QVNameRef gQVNameEscapeKey = nullptr;
QVNameRef gQVNameEval = nullptr;
QVNameRef gQVNameExitField = nullptr;
QVNameRef gQVNameFocusIn = nullptr;
QVNameRef gQVNameFocusOut = nullptr;
QVNameRef gQVNameFunctionKey = nullptr;
QVNameRef gQVNameGetCachedURLs = nullptr;
QVNameRef gQVNameGetURL = nullptr;
QVNameRef gQVNameGetURLStatus = nullptr;
QVNameRef gQVNameGradientEditEnded = nullptr;
QVNameRef gQVNameGradientEditStarted = nullptr;
QVNameRef gQVNameHelp = nullptr;
QVNameRef gQVNameHotSpotClicked = nullptr;
// The next four differ by a prefix only: "iconMenuPick" and "iconMenuOpening" against
// "statusIconMenuPick" and "statusIconMenuOpening". Check the prefix when one of them is used or
// copied.
QVNameRef gQVNameIconMenuPick = nullptr;
QVNameRef gQVNameIconMenuOpening = nullptr;
QVNameRef gQVNameStatusIconMenuPick = nullptr;
QVNameRef gQVNameStatusIconMenuOpening = nullptr;
QVNameRef gQVNameStatusIconClick = nullptr;
QVNameRef gQVNameStatusIconDoubleClick = nullptr;
QVNameRef gQVNameIconifyStack = nullptr;
QVNameRef gQVNameIdChanged = nullptr;
QVNameRef gQVNameIdle = nullptr;
// The run is "internal", "internal2" and "internal3"; there is no name with the number 1.
QVNameRef gQVNameInternal = nullptr;
QVNameRef gQVNameInternal2 = nullptr;
QVNameRef gQVNameInternal3 = nullptr;
QVNameRef gQVNameKeyDown = nullptr;
QVNameRef gQVNameKeyUp = nullptr;
QVNameRef gQVNameKeyboardActivated = nullptr;
QVNameRef gQVNameKeyboardDeactivated = nullptr;
QVNameRef gQVNameLibraryStack = nullptr;
QVNameRef gQVNameLinkClicked = nullptr;
QVNameRef gQVNameLoadURL = nullptr;
QVNameRef gQVNameMainStackChanged = nullptr;
// The text is "_mainStacksChanged", with a leading underscore and a plural. It differs in both
// from "mainStackChanged" just above, and the variable spells out the underscore.
QVNameRef gQVNameUnderscoreMainStacksChanged = nullptr;
QVNameRef gQVNameMenuPick = nullptr;
QVNameRef gQVNameMessage = nullptr;
QVNameRef gQVNameMessageHandled = nullptr;
QVNameRef gQVNameMessageNotHandled = nullptr;
QVNameRef gQVNameMouseDoubleDown = nullptr;
QVNameRef gQVNameMouseDoubleUp = nullptr;
QVNameRef gQVNameMouseDown = nullptr;
QVNameRef gQVNameMouseDownInBackdrop = nullptr;
QVNameRef gQVNameMouseEnter = nullptr;
QVNameRef gQVNameMouseLeave = nullptr;
QVNameRef gQVNameMouseMove = nullptr;
QVNameRef gQVNameMouseRelease = nullptr;
QVNameRef gQVNameMouseStillDown = nullptr;
QVNameRef gQVNameMouseUp = nullptr;
QVNameRef gQVNameMouseUpInBackdrop = nullptr;
QVNameRef gQVNameMouseWithin = nullptr;
QVNameRef gQVNameMoveControl = nullptr;
QVNameRef gQVNameMoveStack = nullptr;
QVNameRef gQVNameMoveStopped = nullptr;
QVNameRef gQVNameMovieTouched = nullptr;
QVNameRef gQVNameNameChanged = nullptr;
QVNameRef gQVNameNewBackground = nullptr;
QVNameRef gQVNameNewCard = nullptr;
QVNameRef gQVNameNewStack = nullptr;
QVNameRef gQVNameNewTool = nullptr;
QVNameRef gQVNameNodeChanged = nullptr;
// The Ended name stands before the Started one here, in the gradient names above and in the resize
// names below. Since both have the same type, a swapped pair compiles; match each row's text with
// its variable when editing.
QVNameRef gQVNameObjectSelectionEnded = nullptr;
QVNameRef gQVNameObjectSelectionStarted = nullptr;
QVNameRef gQVNameOpenBackground = nullptr;
QVNameRef gQVNameOpenCard = nullptr;
QVNameRef gQVNameOpenControl = nullptr;
QVNameRef gQVNameOpenField = nullptr;
QVNameRef gQVNameOpenStack = nullptr;
QVNameRef gQVNameOptionKeyDown = nullptr;
QVNameRef gQVNamePasteKey = nullptr;
QVNameRef gQVNamePlayPaused = nullptr;
QVNameRef gQVNamePlayRateChanged = nullptr;
QVNameRef gQVNamePlayStarted = nullptr;
QVNameRef gQVNamePlayStopped = nullptr;
QVNameRef gQVNamePostURL = nullptr;
// The names that begin with "preOpen" exist for background, card, control and stack. "openField"
// has no such partner in this table.
QVNameRef gQVNamePreOpenBackground = nullptr;
QVNameRef gQVNamePreOpenCard = nullptr;
QVNameRef gQVNamePreOpenControl = nullptr;
QVNameRef gQVNamePreOpenStack = nullptr;
QVNameRef gQVNamePropertyChanged = nullptr;
QVNameRef gQVNamePutURL = nullptr;
// The text "QTDebugStr" keeps its first capitals, and it is a separate name from "debugStr".
QVNameRef gQVNameQTDebugStr = nullptr;
QVNameRef gQVNameRawKeyDown = nullptr;
QVNameRef gQVNameRawKeyUp = nullptr;
QVNameRef gQVNameRelaunch = nullptr;
QVNameRef gQVNameReleaseStack = nullptr;
QVNameRef gQVNameReloadStack = nullptr;
QVNameRef gQVNameResizeControl = nullptr;
QVNameRef gQVNameResizeControlEnded = nullptr;
QVNameRef gQVNameResizeControlStarted = nullptr;
QVNameRef gQVNameResizeStack = nullptr;
QVNameRef gQVNameResolutionError = nullptr;
QVNameRef gQVNameResume = nullptr;
QVNameRef gQVNameResumeStack = nullptr;
QVNameRef gQVNameReturnInField = nullptr;
QVNameRef gQVNameReturnKey = nullptr;
QVNameRef gQVNameSaveStackRequest = nullptr;
QVNameRef gQVNameScriptParsingError = nullptr;
QVNameRef gQVNameScriptExecutionError = nullptr;
QVNameRef gQVNameScrollbarBeginning = nullptr;
QVNameRef gQVNameScrollbarDrag = nullptr;
QVNameRef gQVNameScrollbarEnd = nullptr;
// Dec and Inc are short in the text as well: "scrollbarLineDec", not a longer spelling.
QVNameRef gQVNameScrollbarLineDec = nullptr;
QVNameRef gQVNameScrollbarLineInc = nullptr;
QVNameRef gQVNameScrollbarPageDec = nullptr;
QVNameRef gQVNameScrollbarPageInc = nullptr;
QVNameRef gQVNameSelectedObjectChanged = nullptr;
QVNameRef gQVNameSelectionChanged = nullptr;
QVNameRef gQVNameShell = nullptr;
QVNameRef gQVNameSignal = nullptr;
// The D is a capital in the text, "shutDown", as is the U in "startUp". "shutDownRequest" is a
// name of its own.
QVNameRef gQVNameShutDown = nullptr;
QVNameRef gQVNameShutDownRequest = nullptr;
QVNameRef gQVNameSocketError = nullptr;
QVNameRef gQVNameSocketClosed = nullptr;
QVNameRef gQVNameSocketTimeout = nullptr;
QVNameRef gQVNameStartUp = nullptr;
QVNameRef gQVNameSuspend = nullptr;
QVNameRef gQVNameSuspendStack = nullptr;
QVNameRef gQVNameTabKey = nullptr;
QVNameRef gQVNameTextChanged = nullptr;
QVNameRef gQVNameTrace = nullptr;
QVNameRef gQVNameTraceBreak = nullptr;
QVNameRef gQVNameTraceDone = nullptr;
QVNameRef gQVNameTraceError = nullptr;
QVNameRef gQVNameUndoChanged = nullptr;
QVNameRef gQVNameUndoKey = nullptr;
QVNameRef gQVNameUniconifyStack = nullptr;
QVNameRef gQVNameUnloadURL = nullptr;
QVNameRef gQVNameUpdateScreen = nullptr;
QVNameRef gQVNameUpdateVariable = nullptr;
QVNameRef gQVNameSystemAppearanceChanged = nullptr;
// The clip names have a small c inside the text, "deleteAudioclip" and "newVideoclip", unlike the
// other compound names of this part.
QVNameRef gQVNameDeleteAudioclip = nullptr;
QVNameRef gQVNameDeleteVideoclip = nullptr;
QVNameRef gQVNameNewAudioclip = nullptr;
QVNameRef gQVNameNewVideoclip = nullptr;
// Bracketed means that the round brackets belong to the text: "(Default)" here, and the same for
// the rest of the variables. This keeps "(System)" apart from "system" and "(Text)" apart from
// "text".
QVNameRef gQVNameBracketedDefault = nullptr;
QVNameRef gQVNameBracketedStyledText = nullptr;
QVNameRef gQVNameBracketedMenu = nullptr;
QVNameRef gQVNameBracketedText = nullptr;
QVNameRef gQVNameBracketedMessage = nullptr;
QVNameRef gQVNameBracketedTooltip = nullptr;
QVNameRef gQVNameBracketedSystem = nullptr;

// Ties each text to the address of its variable. The table is const, but the variables are not, so
// create and release write through the pointers. A new name needs a definition above and a row
// here. Without a row its variable stays null, and a row that repeats another row's variable is
// skipped by the create loop, which leaves the intended variable null.
const QVStaticNameEntry kQVStaticNames[] = {
    {"msg", &gQVNameMsg},
    {"each", &gQVNameEach},
    {"it", &gQVNameIt},
    {"Cancel", &gQVNameCancel},
    {"Helvetica", &gQVNameHelvetica},
    {"Win32", &gQVNameWin32},
    {kQVEngineVersionText, &gQVNameVersionText},
    {"metadata", &gQVNameMetadata},
    {"runs", &gQVNameRuns},
    {"style", &gQVNameStyle},
    {"down", &gQVNameDown},
    {"up", &gQVNameUp},
    {"empty", &gQVNameEmpty},
    {"files", &gQVNameFiles},
    {"image", &gQVNameImage},
    {"objects", &gQVNameObjects},
    {"private", &gQVNamePrivate},
    {"text", &gQVNameText},
    {"styles", &gQVNameStyles},
    {"styledtext", &gQVNameStyledtext},
    {"rtftext", &gQVNameRtftext},
    {"htmltext", &gQVNameHtmltext},
    {"png", &gQVNamePng},
    {"gif", &gQVNameGif},
    {"jpeg", &gQVNameJpeg},
    {"windows bitmap", &gQVNameWindowsBitmap},
    {"windows metafile", &gQVNameWindowsMetafile},
    {"windows enhanced metafile", &gQVNameWindowsEnhancedMetafile},
    {"rtf", &gQVNameRtf},
    {"html", &gQVNameHtml},
    {"browser", &gQVNameBrowser},
    {"command line", &gQVNameCommandLine},
    {"development", &gQVNameDevelopment},
    {"development command line", &gQVNameDevelopmentCommandLine},
    {"helper application", &gQVNameHelperApplication},
    {"installer", &gQVNameInstaller},
    {"installer command line", &gQVNameInstallerCommandLine},
    {"mobile", &gQVNameMobile},
    {"player", &gQVNamePlayer},
    {"server", &gQVNameServer},
    {"standalone application", &gQVNameStandaloneApplication},
    {"all", &gQVNameAll},
    {"autokey", &gQVNameAutokey},
    {"disk", &gQVNameDisk},
    {"activate", &gQVNameActivate},
    {"highlevel", &gQVNameHighlevel},
    {"system", &gQVNameSystem},
    {"ansi", &gQVNameAnsi},
    {"arabic", &gQVNameArabic},
    {"bulgarian", &gQVNameBulgarian},
    {"chinese", &gQVNameChinese},
    {"english", &gQVNameEnglish},
    {"greek", &gQVNameGreek},
    {"hebrew", &gQVNameHebrew},
    {"japanese", &gQVNameJapanese},
    {"korean", &gQVNameKorean},
    {"lithuanian", &gQVNameLithuanian},
    {"polish", &gQVNamePolish},
    {"roman", &gQVNameRoman},
    {"russian", &gQVNameRussian},
    {"simpleChinese", &gQVNameSimpleChinese},
    {"thai", &gQVNameThai},
    {"turkish", &gQVNameTurkish},
    {"ukrainian", &gQVNameUkrainian},
    {"unicode", &gQVNameUnicode},
    {"utf8", &gQVNameUtf8},
    {"vietnamese", &gQVNameVietnamese},
    {"w", &gQVNameW},
    {"*", &gQVNameAsterisk},
    {"plain", &gQVNamePlain},
    {"bold", &gQVNameBold},
    {"italic", &gQVNameItalic},
    {"bold-italic", &gQVNameBoldItalic},
    {"unknown", &gQVNameUnknown},
    {"local Mac", &gQVNameLocalMac},
    {"local Win32", &gQVNameLocalWin32},
    {"android", &gQVNameAndroid},
    {"iphone", &gQVNameIphone},
    {"wince", &gQVNameWince},
    {"Mac OS", &gQVNameMacOS},
    {"Win32", &gQVNamePlatformWin32},
    {"done", &gQVNameDone},
    {"StaticGray", &gQVNameStaticGray},
    {"GrayScale", &gQVNameGrayScale},
    {"StaticColor", &gQVNameStaticColor},
    {"PseudoColor", &gQVNamePseudoColor},
    {"TrueColor", &gQVNameTrueColor},
    {"DirectColor", &gQVNameDirectColor},
    {"bounds", &gQVNameBounds},
    {"pixels", &gQVNamePixels},
    {"opaque pixels", &gQVNameOpaquePixels},
    {"desktop", &gQVNameDesktop},
    {"documents", &gQVNameDocuments},
    {"engine", &gQVNameEngine},
    {"resources", &gQVNameResources},
    {"fonts", &gQVNameFonts},
    {"home", &gQVNameHome},
    {"start", &gQVNameStart},
    {"temporary", &gQVNameTemporary},
    {"support", &gQVNameSupport},
    {"Apple", &gQVNameApple},
    {"Control", &gQVNameControl},
    {"Extension", &gQVNameExtension},
    {"Preferences", &gQVNamePreferences},
    {"unhandled", &gQVNameUnhandled},
    {"handled", &gQVNameHandled},
    {"passed", &gQVNamePassed},
    {"Page Setup Dialog", &gQVNamePageSetupDialog},
    {"pagesetup", &gQVNamePagesetup},
    {"Print Dialog", &gQVNamePrintDialog},
    {"printer", &gQVNamePrinter},
    {"Color Chooser", &gQVNameColorChooser},
    {"color", &gQVNameColor},
    {"File Selector", &gQVNameFileSelector},
    {"file", &gQVNameFile},
    {"folder", &gQVNameFolder},
    {"folders", &gQVNameFolders},
    {"Answer Dialog", &gQVNameAnswerDialog},
    {"Ask Dialog", &gQVNameAskDialog},
    {"clear", &gQVNameClear},
    {"effect", &gQVNameEffect},
    {"error", &gQVNameError},
    {"information", &gQVNameInformation},
    {"password", &gQVNamePassword},
    {"program", &gQVNameProgram},
    {"question", &gQVNameQuestion},
    {"record", &gQVNameRecord},
    {"titled", &gQVNameTitled},
    {"warning", &gQVNameWarning},
    {"Message Box", &gQVNameMessageBox},
    {"msgchanged", &gQVNameMsgchanged},
    {"HyperCard Import Status", &gQVNameHyperCardImportStatus},
    {"appleEvent", &gQVNameAppleEvent},
    {"arrowKey", &gQVNameArrowKey},
    {"assertError", &gQVNameAssertError},
    {"backspaceKey", &gQVNameBackspaceKey},
    {"closeBackground", &gQVNameCloseBackground},
    {"closeCard", &gQVNameCloseCard},
    {"closeControl", &gQVNameCloseControl},
    {"closeField", &gQVNameCloseField},
    {"closeStack", &gQVNameCloseStack},
    {"closeStackRequest", &gQVNameCloseStackRequest},
    {"colorChanged", &gQVNameColorChanged},
    {"commandKeyDown", &gQVNameCommandKeyDown},
    {"controlKeyDown", &gQVNameControlKeyDown},
    {"copyKey", &gQVNameCopyKey},
    {"currentTimeChanged", &gQVNameCurrentTimeChanged},
    {"cutKey", &gQVNameCutKey},
    {"debugStr", &gQVNameDebugStr},
    {"deleteBackground", &gQVNameDeleteBackground},
    {"deleteButton", &gQVNameDeleteButton},
    {"deleteCard", &gQVNameDeleteCard},
    {"deleteEPS", &gQVNameDeleteEPS},
    {"deleteField", &gQVNameDeleteField},
    {"deleteGraphic", &gQVNameDeleteGraphic},
    {"deleteGroup", &gQVNameDeleteGroup},
    {"deleteImage", &gQVNameDeleteImage},
    {"deleteKey", &gQVNameDeleteKey},
    {"deleteScrollbar", &gQVNameDeleteScrollbar},
    {"deletePlayer", &gQVNameDeletePlayer},
    {"deleteStack", &gQVNameDeleteStack},
    {"deleteWidget", &gQVNameDeleteWidget},
    {"deleteURL", &gQVNameDeleteURL},
    {"desktopChanged", &gQVNameDesktopChanged},
    {"dragDrop", &gQVNameDragDrop},
    {"dragEnd", &gQVNameDragEnd},
    {"dragEnter", &gQVNameDragEnter},
    {"dragLeave", &gQVNameDragLeave},
    {"dragMove", &gQVNameDragMove},
    {"dragStart", &gQVNameDragStart},
    {"editScript", &gQVNameEditScript},
    {"enterInField", &gQVNameEnterInField},
    {"enterKey", &gQVNameEnterKey},
    {"errorDialog", &gQVNameErrorDialog},
    {"escapeKey", &gQVNameEscapeKey},
    {"eval", &gQVNameEval},
    {"exitField", &gQVNameExitField},
    {"focusIn", &gQVNameFocusIn},
    {"focusOut", &gQVNameFocusOut},
    {"functionKey", &gQVNameFunctionKey},
    {"getCachedURLs", &gQVNameGetCachedURLs},
    {"getURL", &gQVNameGetURL},
    {"getURLStatus", &gQVNameGetURLStatus},
    {"gradientEditEnded", &gQVNameGradientEditEnded},
    {"gradientEditStarted", &gQVNameGradientEditStarted},
    {"help", &gQVNameHelp},
    {"hotSpotClicked", &gQVNameHotSpotClicked},
    {"iconMenuPick", &gQVNameIconMenuPick},
    {"iconMenuOpening", &gQVNameIconMenuOpening},
    {"statusIconMenuPick", &gQVNameStatusIconMenuPick},
    {"statusIconMenuOpening", &gQVNameStatusIconMenuOpening},
    {"statusIconClick", &gQVNameStatusIconClick},
    {"statusIconDoubleClick", &gQVNameStatusIconDoubleClick},
    {"iconifyStack", &gQVNameIconifyStack},
    {"idChanged", &gQVNameIdChanged},
    {"idle", &gQVNameIdle},
    {"internal", &gQVNameInternal},
    {"internal2", &gQVNameInternal2},
    {"internal3", &gQVNameInternal3},
    {"keyDown", &gQVNameKeyDown},
    {"keyUp", &gQVNameKeyUp},
    {"keyboardActivated", &gQVNameKeyboardActivated},
    {"keyboardDeactivated", &gQVNameKeyboardDeactivated},
    {"libraryStack", &gQVNameLibraryStack},
    {"linkClicked", &gQVNameLinkClicked},
    {"loadURL", &gQVNameLoadURL},
    {"mainStackChanged", &gQVNameMainStackChanged},
    {"_mainStacksChanged", &gQVNameUnderscoreMainStacksChanged},
    {"menuPick", &gQVNameMenuPick},
    {"message", &gQVNameMessage},
    {"messageHandled", &gQVNameMessageHandled},
    {"messageNotHandled", &gQVNameMessageNotHandled},
    {"mouseDoubleDown", &gQVNameMouseDoubleDown},
    {"mouseDoubleUp", &gQVNameMouseDoubleUp},
    {"mouseDown", &gQVNameMouseDown},
    {"mouseDownInBackdrop", &gQVNameMouseDownInBackdrop},
    {"mouseEnter", &gQVNameMouseEnter},
    {"mouseLeave", &gQVNameMouseLeave},
    {"mouseMove", &gQVNameMouseMove},
    {"mouseRelease", &gQVNameMouseRelease},
    {"mouseStillDown", &gQVNameMouseStillDown},
    {"mouseUp", &gQVNameMouseUp},
    {"mouseUpInBackdrop", &gQVNameMouseUpInBackdrop},
    {"mouseWithin", &gQVNameMouseWithin},
    {"moveControl", &gQVNameMoveControl},
    {"moveStack", &gQVNameMoveStack},
    {"moveStopped", &gQVNameMoveStopped},
    {"movieTouched", &gQVNameMovieTouched},
    {"nameChanged", &gQVNameNameChanged},
    {"newBackground", &gQVNameNewBackground},
    {"newCard", &gQVNameNewCard},
    {"newStack", &gQVNameNewStack},
    {"newTool", &gQVNameNewTool},
    {"nodeChanged", &gQVNameNodeChanged},
    {"objectSelectionEnded", &gQVNameObjectSelectionEnded},
    {"objectSelectionStarted", &gQVNameObjectSelectionStarted},
    {"openBackground", &gQVNameOpenBackground},
    {"openCard", &gQVNameOpenCard},
    {"openControl", &gQVNameOpenControl},
    {"openField", &gQVNameOpenField},
    {"openStack", &gQVNameOpenStack},
    {"optionKeyDown", &gQVNameOptionKeyDown},
    {"pasteKey", &gQVNamePasteKey},
    {"playPaused", &gQVNamePlayPaused},
    {"playRateChanged", &gQVNamePlayRateChanged},
    {"playStarted", &gQVNamePlayStarted},
    {"playStopped", &gQVNamePlayStopped},
    {"postURL", &gQVNamePostURL},
    {"preOpenBackground", &gQVNamePreOpenBackground},
    {"preOpenCard", &gQVNamePreOpenCard},
    {"preOpenControl", &gQVNamePreOpenControl},
    {"preOpenStack", &gQVNamePreOpenStack},
    {"propertyChanged", &gQVNamePropertyChanged},
    {"putURL", &gQVNamePutURL},
    {"QTDebugStr", &gQVNameQTDebugStr},
    {"rawKeyDown", &gQVNameRawKeyDown},
    {"rawKeyUp", &gQVNameRawKeyUp},
    {"relaunch", &gQVNameRelaunch},
    {"releaseStack", &gQVNameReleaseStack},
    {"reloadStack", &gQVNameReloadStack},
    {"resizeControl", &gQVNameResizeControl},
    {"resizeControlEnded", &gQVNameResizeControlEnded},
    {"resizeControlStarted", &gQVNameResizeControlStarted},
    {"resizeStack", &gQVNameResizeStack},
    {"resolutionError", &gQVNameResolutionError},
    {"resume", &gQVNameResume},
    {"resumeStack", &gQVNameResumeStack},
    {"returnInField", &gQVNameReturnInField},
    {"returnKey", &gQVNameReturnKey},
    {"saveStackRequest", &gQVNameSaveStackRequest},
    {"scriptParsingError", &gQVNameScriptParsingError},
    {"scriptExecutionError", &gQVNameScriptExecutionError},
    {"scrollbarBeginning", &gQVNameScrollbarBeginning},
    {"scrollbarDrag", &gQVNameScrollbarDrag},
    {"scrollbarEnd", &gQVNameScrollbarEnd},
    {"scrollbarLineDec", &gQVNameScrollbarLineDec},
    {"scrollbarLineInc", &gQVNameScrollbarLineInc},
    {"scrollbarPageDec", &gQVNameScrollbarPageDec},
    {"scrollbarPageInc", &gQVNameScrollbarPageInc},
    {"selectedObjectChanged", &gQVNameSelectedObjectChanged},
    {"selectionChanged", &gQVNameSelectionChanged},
    {"shell", &gQVNameShell},
    {"signal", &gQVNameSignal},
    {"shutDown", &gQVNameShutDown},
    {"shutDownRequest", &gQVNameShutDownRequest},
    {"socketError", &gQVNameSocketError},
    {"socketClosed", &gQVNameSocketClosed},
    {"socketTimeout", &gQVNameSocketTimeout},
    {"startUp", &gQVNameStartUp},
    {"suspend", &gQVNameSuspend},
    {"suspendStack", &gQVNameSuspendStack},
    {"tabKey", &gQVNameTabKey},
    {"textChanged", &gQVNameTextChanged},
    {"trace", &gQVNameTrace},
    {"traceBreak", &gQVNameTraceBreak},
    {"traceDone", &gQVNameTraceDone},
    {"traceError", &gQVNameTraceError},
    {"undoChanged", &gQVNameUndoChanged},
    {"undoKey", &gQVNameUndoKey},
    {"uniconifyStack", &gQVNameUniconifyStack},
    {"unloadURL", &gQVNameUnloadURL},
    {"updateScreen", &gQVNameUpdateScreen},
    {"updateVariable", &gQVNameUpdateVariable},
    {"systemAppearanceChanged", &gQVNameSystemAppearanceChanged},
    {"deleteAudioclip", &gQVNameDeleteAudioclip},
    {"deleteVideoclip", &gQVNameDeleteVideoclip},
    {"newAudioclip", &gQVNameNewAudioclip},
    {"newVideoclip", &gQVNameNewVideoclip},
    {"(Default)", &gQVNameBracketedDefault},
    {"(Styled Text)", &gQVNameBracketedStyledText},
    {"(Menu)", &gQVNameBracketedMenu},
    {"(Text)", &gQVNameBracketedText},
    {"(Message)", &gQVNameBracketedMessage},
    {"(Tooltip)", &gQVNameBracketedTooltip},
    {"(System)", &gQVNameBracketedSystem},
};
// The size of the whole array divided by that of one row, worked out by the compiler: 315 rows
// give 315. It follows the table by itself when rows are added or removed.
const uint32_t kQVStaticNameCount = sizeof(kQVStaticNames) / sizeof(kQVStaticNames[0]);

// Fills the variables in table order and stops at the first failure. It may be called again: names
// that exist are kept, so a second call after a failure goes on with those still missing. There is
// no lock here, so callers must keep creation, use and release apart.
bool QVEngineCreateStaticNames(void) {
    for (const QVStaticNameEntry& entry : kQVStaticNames) {
        // Creating over a filled variable would lose the reference it holds, and the release loop
        // could then give back only the newer one.
        if (*entry.name != nullptr) continue;
        // The new name goes straight into the variable. If the third row fails, gQVNameMsg and
        // gQVNameEach stay filled and the rest stay as they were; nothing is undone here, and
        // QVEngineReleaseStaticNames can clear such a partial set.
        if (!QVNameCreateWithAsciiCharsAndHash(entry.text, entry.length, entry.hash, *entry.name))
            return false;
    }
    // Reached only when each row was either filled already or created by this call. An earlier
    // full creation therefore makes the call a plain pass over the table that returns true.
    return true;
}

// Gives back one reference for each filled variable and sets it to null, so a second call releases
// nothing twice and a later create call starts afresh. Copies of these references that other code
// holds without a reference of its own must not be used after this.
void QVEngineReleaseStaticNames(void) {
    for (const QVStaticNameEntry& entry : kQVStaticNames) {
        // A variable can still be null here, when creation stopped early or never ran, and such a
        // row has nothing to give back.
        if (*entry.name != nullptr) QVValueRelease(*entry.name);
        *entry.name = nullptr;
    }
}

}  // extern "C"
