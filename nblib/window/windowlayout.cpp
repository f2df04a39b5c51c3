// Layout of a window from its style: the position and size encoding.
// Positions: up to 40000 plain (negative ones count from the far edge),
// 40000 to 106666 an offset from the parent's centre (kCenter 80000), above
// that an offset from the parent's far edge (kMax 160000). Sizes: up to 80000
// pixels, above that relative to the parent (160000 reaches the far edge),
// negative ones extend the window backwards from its position.
#include <cmath>

#include "nblib/script/luabind.h"
#include "nblib/window/window.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowstyle.h"

namespace {

constexpr int kCenter = 80000;
constexpr int kMax = 160000;
constexpr int kPlainLimit = 40000;
constexpr int kCentreLimit = 106666;
constexpr int kPixelLimit = 80000;

// The first-row rule: a pixel size, the position by its band.
int PlaceBySize(int p, int s, int P, bool aligned)
{
    if (p <= kPlainLimit)
        return (p < 0 && !aligned) ? P + p : p;
    if (p <= kCentreLimit)
        return p - kCenter + (P / 2 - s / 2);
    return P + p - kMax;
}

// The widest window centred at P/2 + q that fits, shrunk by kMax - s.
void CentredFit(int q, int* p, int* s, int P)
{
    if (q < 0) {
        *s = P + *s + 2 * q - kMax;
        *p = 0;
    } else {
        *s = P + *s - 2 * q - kMax;
        *p = 2 * q;
    }
}

}  // namespace

void TWindow::Init(TWindowStyle& style)
{
    mName = style.GetString(str("name"), str());
    SizeAndPositionFromStyle(style);
}

void TWindow::PostChildrenInit(TWindowStyle& style)
{
    if (style.GetBool(str("fit"), false))
        FitToChildren();
    SizeAndPositionFromStyle(style);
}

void TWindow::SizeAndPositionFromStyle(TWindowStyle& style)
{
    int x = LuaBind::ToInt(style.GetNumber(str("x"), 0));
    int y = LuaBind::ToInt(style.GetNumber(str("y"), 0));
    int w = LuaBind::ToInt(style.GetNumber(str("w"), GetWindowWidth()));
    int h = LuaBind::ToInt(style.GetNumber(str("h"), GetWindowHeight()));

    if (mParent) {
        bool const plainX = w >= 0 && x >= 0 && w <= kPixelLimit && x <= kPlainLimit;
        bool const plainY = h >= 0 && y >= 0 && h <= kPixelLimit && y <= kPlainLimit;
        if ((!plainX && mParent->GetWindowWidth() == 0) || (!plainY && mParent->GetWindowHeight() == 0))
            return;
    }
    // A position that depends on the size waits for the size.
    if ((x < 0 || x > kPlainLimit) && w == 0)
        return;
    if ((y < 0 || y > kPlainLimit) && h == 0)
        return;

    int const a = LuaBind::ToInt(style.GetNumber(str("align"), -1));
    bool const aligned = a != -1;
    int const bits = aligned ? a : 0;
    FixSize(&x, &w, &TWindow::GetWindowWidth, (bits & 1) != 0, (bits & 2) != 0, aligned);
    FixSize(&y, &h, &TWindow::GetWindowHeight, (bits & 4) != 0, (bits & 8) != 0, aligned);

    // What the window already has wins over the style.
    if (mRect.left != 0)
        x = mRect.left;
    if (mRect.top != 0)
        y = mRect.top;
    SetWindowPos(x, y);
    if (GetWindowWidth() != 0)
        w = GetWindowWidth();
    if (GetWindowHeight() != 0)
        h = GetWindowHeight();
    SetWindowSize(static_cast<unsigned int>(w), static_cast<unsigned int>(h));
}

void TWindow::FixSize(int* position, int* size, ExtentGetter extent, bool centre, bool far, bool aligned)
{
    int p = *position;
    int s = *size;
    if (p < kPlainLimit || p > kCentreLimit) {
        if (centre) {
            if (s == 0)
                return;
            p -= s / 2;
        } else if (far) {
            if (s == 0)
                return;
            p -= s;
        }
    }
    if (mParent) {
        int const P = (mParent->*extent)();
        bool const plain = p <= kPlainLimit;
        bool const centreBand = !plain && p <= kCentreLimit;
        if (s >= 0 && s <= kPixelLimit) {
            p = PlaceBySize(p, s, P, aligned);
        } else if (s > kPixelLimit) {
            if (plain) {
                p = PlaceBySize(p, s, P, aligned);
                s = P + s - p - kMax;
            } else if (centreBand) {
                CentredFit(p - kCenter, &p, &s, P);
            } else {
                // A far-band position with a relative size: the far-edge
                // coordinate is fitted as if it were a centre offset.
                CentredFit(P + p - kMax, &p, &s, P);
            }
        } else if (s >= -kPixelLimit) {
            s = -s;
            p = PlaceBySize(p, s, P, aligned) - s;
        } else if (plain) {
            // A relative size backwards from a plain position.
            p = PlaceBySize(p, s, P, aligned);
            s = p;
            p = kMax - p;
        } else if (centreBand) {
            s = -s;
            CentredFit(p - kCenter, &p, &s, P);
        } else {
            s = -s;
            CentredFit(P + p - kMax, &p, &s, P);
        }
    }
    *position = p;
    *size = s;
}
