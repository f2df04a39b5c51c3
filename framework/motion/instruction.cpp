/*
 * Implements the easing shared by all instructions, the property tweens and the path move. A tween
 * resolves a sentinel start in Initialize and derives its change in Reset. Each Update then eases
 * the time since the set started into a fraction and writes either start plus change times
 * fraction (absolute) or the step since the last update (relative). A path is parsed, shifted and
 * measured once in Set, and its Update maps the eased fraction onto segments by cumulative length.
 */
#include "framework/motion/instruction.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "framework/core/logerror.h"
#include "framework/motion/transform.h"
#include "nblib/files/file.h"

namespace {

// The direction of travel (dx, dy) as an angle in radians.
float Heading(TVec3 const& d)
{
    // Equals π/2 minus atan2(dx, dy): (1, 0) gives 0 and (0, 1) gives π/2, so the angle is
    // measured from the x axis toward y.
    return 1.5707964f - std::atan2(d.x, d.y);
}

// A start offset is a share of the path: 0 up to, not including, 1 (where
// the path would have no segment left to start in).
float ClampOffset(float offset)
{
    // Negatives and not-a-number fail this test and become 0; 1 or more becomes the largest float
    // below 1.
    if (!(offset > 0.0f))
        return 0.0f;
    return offset < 1.0f ? offset : std::nextafter(1.0f, 0.0f);
}

bool IsSentinel(float v)
{
    return v == TM_Instruction::ms_useCurrent;
}

bool IsSentinel(TVec3 const& v)
{
    return IsSentinel(v.x) && IsSentinel(v.y) && IsSentinel(v.z);
}

}  // namespace

TVec2 const TM_Instruction::ms_useCurrentTVec2(ms_useCurrent, ms_useCurrent);
TVec3 const TM_Instruction::ms_useCurrentTVec3(ms_useCurrent, ms_useCurrent, ms_useCurrent);

TM_Instruction::TM_Instruction(unsigned int duration, unsigned int delay, float smoothing, bool absolute)
    : m_absolute(absolute), m_duration(duration), m_delay(delay), m_end(delay + duration), m_smoothing(smoothing)
{
}

double TM_Instruction::Ease(unsigned int elapsed, unsigned int delay, unsigned int duration, float smoothing)
{
    // A duration of 0 finishes at once, which also avoids dividing by 0.
    if (duration == 0)
        return 1.0;
    double const t = static_cast<double>(elapsed - delay) / static_cast<double>(duration);
    if (smoothing == ms_none)
        return t;
    // With ms_introOutro (-0.5), t = 0 gives about 0.0025, t = 0.5 gives 0.5 and t = 1 about
    // 0.9975, so Update writes the end itself.
    return 1.0 / (std::exp((t + smoothing) * -12.0) + 1.0);
}

float TM_Instruction::Advance(unsigned int elapsed)
{
    m_lastFraction = static_cast<float>(Ease(elapsed, m_delay, m_duration, m_smoothing));
    return m_lastFraction;
}

float TM_Alpha::Get() const
{
    return m_transform->GetAlpha();
}

void TM_Alpha::Set(float value)
{
    m_transform->SetAlpha(value);
}

TVec3 TM_Scale::Get() const
{
    return m_transform->GetXYZscale();
}

void TM_Scale::Set(TVec3 const& value)
{
    m_transform->SetXYZscale(value);
}

TVec3 TM_Rotate::Get() const
{
    return m_transform->GetXYZrotation();
}

void TM_Rotate::Set(TVec3 const& value)
{
    m_transform->SetXYZrotation(value);
}

// A 2D sentinel start must become the full 3D sentinel, since TVec3(start, 1) would have z = 1 and
// IsSentinel needs all three components to match.
TM_Move::TM_Move(unsigned int duration, TVec2 const& target, TVec2 const& start, bool faceDirection,
                 unsigned int delay, float smoothing, bool absolute)
    : TM_Tween(duration, TVec3(target, 1.0f), start == ms_useCurrentTVec2 ? ms_useCurrentTVec3 : TVec3(start, 1.0f),
               delay, smoothing, absolute),
      m_faceDirection(faceDirection)
{
}

void TM_Move::BeforeStep()
{
    // m_lastFraction is 0 only before the first eased step after Reset, so the target is turned
    // once per run, along the whole change.
    if (m_faceDirection && m_lastFraction == 0.0f)
        m_transform->SetZrotation(Heading(m_change));
}

TVec3 TM_Move::Get() const
{
    return m_transform->GetXYZ();
}

void TM_Move::Set(TVec3 const& value)
{
    m_transform->SetXYZ(value);
}

// --- Tweens ---

template <class V, class D>
void TM_Tween<V, D>::Initialize(TM_Transform* transform)
{
    m_transform = transform;
    // The start must be resolved before Reset, which derives the change from it.
    if (IsSentinel(m_start))
        m_start = static_cast<D*>(this)->Get();
    Reset();
}

template <class V, class D>
void TM_Tween<V, D>::Reset()
{
    m_change = m_target - m_start;
    m_lastFraction = 0.0f;
}

template <class V, class D>
bool TM_Tween<V, D>::Update(unsigned int elapsed)
{
    D* self = static_cast<D*>(this);
    self->BeforeStep();
    // Relative end: change 10 with last fraction 0.7 adds the remaining 3, so the steps sum to
    // exactly the change.
    if (elapsed >= m_end) {
        if (m_absolute)
            self->Set(m_target);
        else
            self->Set(self->Get() + m_change * (1.0f - m_lastFraction));
        return false;
    }
    // Relative steps add only the fraction's growth: previous 0.2, f 0.5 and change 10 add 3.
    float const previous = m_lastFraction;
    float const f = Advance(elapsed);
    if (m_absolute)
        self->Set(m_start + m_change * f);
    else
        self->Set(self->Get() + m_change * (f - previous));
    return true;
}


template class TM_Tween<float, TM_Alpha>;
template class TM_Tween<TVec3, TM_Scale>;
template class TM_Tween<TVec3, TM_Rotate>;
template class TM_Tween<TVec3, TM_Move>;

// --- Paths ---

TM_MovePath::TM_MovePath(unsigned int duration, str const& fileName, TVec2 const& start, bool rotate,
                         float startOffset, unsigned int delay, float smoothing, bool absolute)
    : TM_Instruction(duration, delay, smoothing, absolute), m_rotate(rotate), m_startOffset(ClampOffset(startOffset))
{
    Set(fileName, start);
}

TM_MovePath::TM_MovePath(unsigned int duration, std::vector<TVec2> const& points, TVec2 const& start, bool rotate,
                         float startOffset, unsigned int delay, float smoothing, bool absolute)
    : TM_Instruction(duration, delay, smoothing, absolute), m_rotate(rotate), m_startOffset(ClampOffset(startOffset))
{
    Set(points, start);
}

// Example: the text "3, 1,2, 3,4, 5" skips the count 3, gives (1, 2) and (3, 4), and drops the
// lone 5.
std::vector<TVec2> TM_MovePath::ParsePath(char const* text, unsigned long length)
{
    std::vector<TVec2> points;
    bool countRead = false;
    bool haveX = false;
    bool pairValid = true;
    double x = 0;
    char const* end = text + length;
    for (char const* p = text; p < end;) {
        char const* comma = std::find(p, end, ',');
        char const* q = p;
        while (q < comma && std::isspace(static_cast<unsigned char>(*q)))
            ++q;
        p = comma < end ? comma + 1 : end;
        if (q == comma)
            continue;  // a blank token (the line end after the last comma)
        // std::from_chars accepts no leading plus sign, so it is stepped over here.
        if (*q == '+')
            ++q;
        // Read as the C library's atof would: what is not a number is 0.
        double value = 0;
        // A token from_chars cannot read leaves value at 0; an out-of-range one becomes HUGE_VAL
        // so the finiteness test drops its pair.
        if (std::from_chars(q, comma, value).ec == std::errc::result_out_of_range)
            value = HUGE_VAL;
        if (!countRead) {
            countRead = true;  // the count only hints at the size; never trusted
            continue;
        }
        bool const valid = std::isfinite(value) && std::fabs(value) <= kCoordinateLimit;
        if (!haveX) {
            x = value;
            pairValid = valid;
            haveX = true;
        } else {
            if (pairValid && valid)
                points.emplace_back(static_cast<float>(x), static_cast<float>(value));
            haveX = false;
        }
    }
    return points;
}

void TM_MovePath::Set(str const& fileName, TVec2 const& start)
{
    TFile file;
    // Both failures are reported through LogError and leave the instruction's points as they were.
    if (!nbIsContainedName(fileName) || !file.Open(fileName, kFileRead)) {
        LogError(fileName.c_str(), str(__FILE__), __LINE__, false);
        return;
    }
    std::vector<char> text;
    char buffer[4096];
    for (;;) {
        unsigned long const n = file.Read(buffer, sizeof(buffer));
        if (n == 0)
            break;
        text.insert(text.end(), buffer, buffer + n);
    }
    if (text.empty()) {
        LogError("Unable to read file", str(__FILE__), __LINE__, false);
        return;
    }
    Set(ParsePath(text.data(), text.size()), start);
}

void TM_MovePath::Set(std::vector<TVec2> const& points, TVec2 const& start)
{
    // One path per instruction: a second Set replaces the first.
    m_points.clear();
    m_fractions.clear();
    m_startSegment = 0;
    m_startPoint = TVec3();
    // An empty list leaves no points; Update then finishes at once without moving the target.
    if (points.empty())
        return;

    for (TVec2 const& p : points)
        m_points.emplace_back(p, 0.0f);
    size_t const n = m_points.size();
    std::vector<double> lengths(n, 0.0);
    double total = 0;
    for (size_t i = 1; i < n; ++i) {
        lengths[i] = std::hypot(static_cast<double>(m_points[i].x) - m_points[i - 1].x,
                                static_cast<double>(m_points[i].y) - m_points[i - 1].y);
        total += lengths[i];
    }
    TVec2 const first(m_points[0]);
    if (start != ms_useCurrentTVec2 && start != first) {
        TVec3 const shift(start - first, 0.0f);
        for (TVec3& p : m_points)
            p += shift;
    }

    // The start segment is the first whose far end reaches the offset's share of the length.
    // Example: (0, 0), (10, 0), (10, 10) at offset 0.75 has goal 15; the segments end at 10 and
    // 20, giving segment 1.
    if (m_startOffset > 0.0f && n >= 2) {
        double const goal = static_cast<double>(m_startOffset) * total;
        double sum = 0;
        m_startSegment = static_cast<unsigned int>(n - 2);
        for (size_t i = 0; i + 1 < n; ++i) {
            sum += (m_points[i + 1] - m_points[i]).Length();
            if (sum >= goal) {
                m_startSegment = static_cast<unsigned int>(i);
                break;
            }
        }
    }
    m_startPoint = m_points[m_startSegment];

    // A path of no length keeps its fractions finite: every later point at 1.
    double running = 0;
    // Each point's cumulative share of the length; the example above gives 0, 0.5 and 1.
    m_fractions.push_back(0.0);
    for (size_t i = 1; i < n; ++i) {
        running += lengths[i];
        m_fractions.push_back(total > 0 ? static_cast<float>(running / total) : 1.0f);
    }
}

void TM_MovePath::Initialize(TM_Transform* transform)
{
    m_transform = transform;
    Reset();
}

void TM_MovePath::Reset()
{
    m_segment = m_startSegment;
    m_segmentStart = m_startPoint;
    m_segmentChange = m_points.size() >= 2 ? m_points[m_segment + 1] - m_segmentStart : TVec3();
    m_reached = m_startPoint;
    m_lastFraction = 0.0f;
}

float TM_MovePath::SegmentFraction(float f) const
{
    // Maps the path fraction into the current segment: fractions 0, 0.5, 1, segment 1 and f = 0.75
    // give (0.75 - 0.5) / 0.5 = 0.5.
    double const from = m_fractions[m_segment];
    double const span = m_fractions[m_segment + 1] - from;
    // A segment of no length is passed at once.
    if (!(span > 0))
        return 1.0f;
    return static_cast<float>((f - from) / span);
}

void TM_MovePath::Place(TVec3 const& position)
{
    // Absolute forces z to 1, since path points have z 0; relative adds only the path step since
    // the last placement.
    if (m_absolute) {
        m_transform->SetXYZ(position);
        m_transform->SetZ(1.0f);
    } else {
        m_transform->SetXYZ(m_transform->GetXYZ() + (position - m_reached));
    }
    m_reached = position;
}

bool TM_MovePath::Finish()
{
    if (!m_points.empty())
        Place(m_points.back());
    return false;
}

bool TM_MovePath::Update(unsigned int elapsed)
{
    // Fewer than two points make no segment: the path ends on its first update.
    if (m_points.size() < 2)
        return Finish();
    // The offset moves the clock ahead by its share of the duration, so easing starts part way
    // along: offset 0.25 over 2000 ms adds 500 ms.
    unsigned int shift = 0;
    if (m_startOffset != 0.0f)
        shift = static_cast<unsigned int>(std::max(0.0f, m_startOffset * static_cast<float>(m_duration)));
    unsigned int const time = elapsed + shift;

    if (m_rotate && m_lastFraction == 0.0f)
        m_transform->SetZrotation(Heading(m_points[m_segment + 1] - m_segmentStart));
    if (time >= m_end)
        return Finish();

    float const f = Advance(time);
    float s = SegmentFraction(f);
    while (s >= 1.0f) {
        if (m_segment + 2 >= m_points.size())
            return Finish();
        ++m_segment;
        m_segmentStart = m_points[m_segment];
        m_segmentChange = m_points[m_segment + 1] - m_points[m_segment];
        s = SegmentFraction(f);
    }
    TVec3 const position = m_segmentStart + m_segmentChange * s;

    if (m_rotate) {
        // The target turns a tenth of the remaining angle each update toward the heading from its
        // position before this step.
        TVec3 const from = m_absolute ? m_transform->GetXYZ() : m_reached;
        float const wanted = Heading(position - from);
        float const r = m_transform->GetZrotation();
        m_transform->SetZrotation(r + (wanted - r) / 10.0f);
    }
    Place(position);
    return true;
}
