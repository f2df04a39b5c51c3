/*
 * A window that fills cross-sell slots from an XML content file and opens their links in the
 * browser. The constructor registers SetupXSell and LaunchGameLink with the window script state so
 * scripts can call them, and Init reads the content file name and the autoexpand flag from the
 * window style before SetupXSell runs. SetupXSell writes each gameinfo's description markup into
 * its numbered text window, keeps the links, hides unused slots and moves buttons and logos so
 * their authored position becomes their centre. LaunchGameLink opens a kept link only when it is
 * an http or https address.
 */
#include "nblib/state/xsellwindow.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "nblib/files/xml.h"
#include "nblib/platform/browser.h"
#include "nblib/platform/platform.h"
#include "nblib/script/script.h"
#include "nblib/window/text.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscriptlink.h"
#include "nblib/window/windowstyle.h"

namespace {

char const kDefaultConfig[] = "xsell/xsell.xml";
// Used whenever the colour attribute is not six hex digits.
char const kDefaultLinkColour[] = "003cff";

// Null when any step is missing; the constructor then registers no functions.
lua_State* WindowScriptState() {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScriptLink* link = manager ? manager->GetScript() : nullptr;
    TScript* script = link ? link->GetScript() : nullptr;
    return script ? script->GetState() : nullptr;
}

// Text from the content file shown as written: the markup reads a
// backslash as "take the next character literally" and '<' as a tag.
str EscapeMarkup(str const& text) {
    str out;
    // Example: 5<6 becomes 5\<6, and a backslash is doubled.
    for (char const* p = text.c_str(); *p; ++p) {
        if (*p == '\\' || *p == '<') out += '\\';
        out += *p;
    }
    return out;
}

// The colour goes between quotes inside a tag: anything but six hex digits
// could end the tag early.
bool IsHexColour(str const& colour) {
    // Example: "ff8800" passes; five digits or a quote character fail.
    if (colour.length() != 6) return false;
    for (char const* p = colour.c_str(); *p; ++p)
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
    return true;
}

TWindow* FindNamed(TWindow* root, str const& name) {
    return root->GetChildWindow(name, -1);
}

TText* FindText(TWindow* root, str const& name) {
    TWindow* window = FindNamed(root, name);
    // Null when the window is missing or not a TText, so callers skip it.
    return window && window->IsKindOf(TText::ClassId()) ? static_cast<TText*>(window) : nullptr;
}

void Hide(TWindow* window) {
    // Clears only the visible flag and keeps the others.
    if (window) window->SetFlags(window->GetFlags() & ~static_cast<unsigned int>(TWindow::kVisible));
}

str Numbered(char const* stem, int n) {
    // Example: ("descrip", 3) gives "descrip3".
    return str::getFormatted("%s%d", stem, n);
}

} // namespace

TWindow* TXSellWindowDynamicCreate() {
    return new TXSellWindow();
}

intptr_t TXSellWindow::ClassId() {
    // Registered once, on the first call.
    static intptr_t const id = nbRegisterWindowClass("TXSellWindow", &TXSellWindowDynamicCreate);
    return id;
}

TXSellWindow::TXSellWindow() : mConfig(kDefaultConfig) {
    if (lua_State* L = WindowScriptState()) {
        mBindings.Register(L, "SetupXSell", this, &TXSellWindow::SetupXSell);
        mBindings.Register(L, "LaunchGameLink", this, &TXSellWindow::LaunchGameLink);
    }
}

// The bindings leave with their member: a later window's globals stay.
TXSellWindow::~TXSellWindow() = default;

void TXSellWindow::Init(TWindowStyle& style) {
    // Missing style entries keep the defaults.
    mConfig = style.GetString(str("config"), str(kDefaultConfig));
    mAutoExpand = style.GetBool(str("autoexpand"), false);
}

str TXSellWindow::DescriptionMarkup(int n, str const& description, str const& linkText, str const& colour) {
    str text = EscapeMarkup(description);
    // Without link text the description alone is returned. Example: slot 2 with link text More and
    // colour ff0000 appends <a id='xsellbutton2'>More</a> inside an underlined font tag of that
    // colour.
    if (linkText.length() == 0) return text;
    text += str(" <u><font color=\"");
    text += IsHexColour(colour) ? colour : str(kDefaultLinkColour);
    text += str("\"><a id='");
    text += Numbered("xsellbutton", n);
    text += str("'>");
    text += EscapeMarkup(linkText);
    text += str("</a></font></u>");
    return text;
}

bool TXSellWindow::IsOpenableLink(str const& link) {
    char const* url = link.c_str();
    for (char const* scheme : {"http://", "https://"}) {
        size_t const n = std::strlen(scheme);
        // The scheme matches in any case and must be followed by at least one character.
        if (strncasecmp(url, scheme, n) == 0 && url[n] != '\0') return true;
    }
    return false;
}

void TXSellWindow::SetupXSell() {
    int count = 0;
    TXmlNode document;
    TXmlNode* root = document.ParseFile(mConfig.c_str()) ? document.GetChild("xsell") : nullptr;
    if (root) {
        bool siteSeen = false;
        bool centreSeen = false;
        str name;
        TXmlNode* child = nullptr;
        root->ResetChildren();
        while (root->GetNextChild(&name, &child)) {
            if (name == str("gameinfo")) {
                // Game entries past kMaxGames are skipped; slots are numbered from 1.
                if (count == kMaxGames) continue;
                int const n = ++count;
                if (TText* text = FindText(this, Numbered("descrip", n)))
                    text->SetText(DescriptionMarkup(n, child->GetAttribute("description"),
                                                    child->GetAttribute("linktext"), child->GetAttribute("color")));
                // An entry without a link attribute stores an empty link, which LaunchGameLink
                // refuses.
                mGameLinks[n - 1] = child->GetAttribute("link");
            } else if (name == str("sitelink") && !siteSeen) {
                siteSeen = true;
                mSiteLink = child->GetAttribute("link");
            } else if (name == str("centertext") && !centreSeen) {
                centreSeen = true;
                if (TText* text = FindText(this, str("centertext1"))) text->SetText(child->GetAttribute("text1"));
                if (TText* text = FindText(this, str("centertext2"))) text->SetText(child->GetAttribute("text2"));
            }
        }
        // Without a sitelink the site button is hidden and GetLink(0) keeps its earlier value.
        if (!siteSeen) Hide(FindNamed(this, str("gamesite")));
    }

    // A file that fails to parse leaves count at 0, so every slot is hidden.
    for (int n = count + 1; n <= kSlots; ++n) {
        Hide(FindNamed(this, Numbered("descrip", n)));
        Hide(FindNamed(this, Numbered("xsellbutton", n)));
    }

    // Every button is moved, hidden ones included.
    for (int n = 1; n <= kMaxGames; ++n)
        if (TWindow* button = FindNamed(this, Numbered("xsellbutton", n))) CentreOnAuthoredPosition(button);
    for (char const* name : {"sitelogo", "nimbrellogo", "gamesite"})
        if (TWindow* window = FindNamed(this, str(name))) CentreOnAuthoredPosition(window);
}

// The authored position is the window's centre: it moves up and left by
// half its size. Without auto-expansion the screen position is used as the
// new position, as the layouts were made for windows at the screen origin.
void TXSellWindow::CentreOnAuthoredPosition(TWindow* window) {
    TRect rect;
    window->GetWindowRect(&rect);
    TPoint topLeft{rect.left, rect.top};
    TPoint bottomRight{rect.right, rect.bottom};
    if (mAutoExpand && window->GetParent()) {
        window->GetParent()->ScreenToClient(&topLeft);
        window->GetParent()->ScreenToClient(&bottomRight);
    }
    int const width = bottomRight.x - topLeft.x;
    int const height = bottomRight.y - topLeft.y;
    // Example: a 100 by 40 window at (300, 200) moves to (250, 180).
    window->SetWindowPos(topLeft.x - width / 2, topLeft.y - height / 2);
}

str TXSellWindow::GetLink(int n) const {
    // 0 is the site link; 1 to kMaxGames are the game slots; anything else gives an empty link.
    if (n == 0) return mSiteLink;
    if (n >= 1 && n <= kMaxGames) return mGameLinks[n - 1];
    return str();
}

void TXSellWindow::LaunchGameLink(int n) {
    if (n < 0 || n > kMaxGames) return;
    str const link = GetLink(n);
    // The content file is outside data: only web pages reach the browser.
    if (!IsOpenableLink(link)) return;
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->OpenBrowser(link.c_str());
    else
        nbOpenBrowser(link.c_str());
}
