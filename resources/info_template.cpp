#include "resources/info_template.h"

#include <iterator>

#include "platform/handles.h"

namespace {

constexpr std::uint32_t kTextStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | SS_LEFT;
constexpr std::uint32_t kGroupTextStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT;
constexpr std::uint32_t kNoteStyle = WS_CHILD | WS_VISIBLE | SS_CENTER;
constexpr std::uint32_t kOkStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON | BS_LEFTTEXT;

static_assert(kTextStyle == 0x50010000);
static_assert(kGroupTextStyle == 0x50020000);
static_assert(kNoteStyle == 0x50000001);
static_assert(kOkStyle == 0x50010021);

// Template order is also the tab and z-order, so the rows stay as they are
// even where their positions on screen run in another order.
const DialogItem kItems[] = {
    {"STATIC", -1, 6, 4, 158, 16, kTextStyle,
     "The Orvanta program will generate a 'wav' file containing a pure sine or square wave tone."},
    {"STATIC", -1, 6, 40, 160, 16, kTextStyle,
     "Set the parameters as desired and press the 'Make File' button."},
    {"STATIC", -1, 6, 76, 157, 16, kTextStyle,
     "This program does not require a sound card and does not play 'wav' files."},
    {"STATIC", -1, 54, 103, 107, 17, kNoteStyle, "Pure tones for testing.\nFree to use and share."},
    {"BUTTON", 1, 12, 102, 24, 14, kOkStyle, "&OK"},
    {"STATIC", -1, 6, 22, 159, 16, kTextStyle,
     "The filename may be up to 78 characters in length. Paths and directorys are OK."},
    {"STATIC", -1, 6, 58, 161, 16, kGroupTextStyle,
     "Long 'wav' files may take several minutes to write on slower computers. Your MPG may vary."},
    // A fixed text of the dialog, as it has always read; the release's
    // version is the project()'s alone (--version, manual pages, package).
    {"STATIC", -1, 74, 94, 76, 8, kGroupTextStyle, "Orvanta   Ver 1.06a"},
};

const DialogTemplate kInfoTemplate = {
    WS_POPUP | WS_CAPTION, 32, 12, 171, 123, "Information", kItems, int(std::size(kItems)),
};

}  // namespace

const DialogTemplate& InfoDialogTemplate() { return kInfoTemplate; }
