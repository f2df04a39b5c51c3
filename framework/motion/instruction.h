// Transform instructions: one timed, eased change of one property of a
// target (alpha, scale, rotation, position, or position along a path read
// from a file). The transform manager initialises them when their set is
// added, resets them when a queue loops and updates them every tick with the
// time since their set started.
#pragma once

#include <vector>

#include "nblib/base/str.h"
#include "nblib/base/vec.h"

class TM_Transform;

class TM_Instruction {
public:
    // Smoothing: exactly 1 is linear; any other value s eases along the
    // logistic curve 1 / (exp((t + s) * -12) + 1), whose midpoint is t = -s.
    static constexpr float ms_none = 1.0f;
    static constexpr float ms_intro = -0.75f;
    static constexpr float ms_introOutro = -0.5f;
    static constexpr float ms_outro = 0.0f;
    // A start value of this stands for the target's value when the set is
    // added; a vector only when every component holds it.
    static constexpr float ms_useCurrent = 100000000.0f;
    static TVec2 const ms_useCurrentTVec2;
    static TVec3 const ms_useCurrentTVec3;

    TM_Instruction(unsigned int duration, unsigned int delay, float smoothing, bool absolute);
    virtual ~TM_Instruction() {}
    TM_Instruction(TM_Instruction const&) = delete;
    TM_Instruction& operator=(TM_Instruction const&) = delete;

    // Takes the target (and the current value for a sentinel start), then Reset.
    virtual void Initialize(TM_Transform* transform) = 0;
    // Back to the start: the change from the start values, fraction 0.
    virtual void Reset() = 0;
    // elapsed: ms since the set started, never below the delay. False on the
    // update that reaches the end.
    virtual bool Update(unsigned int elapsed) = 0;

    unsigned int GetDelay() const { return m_delay; }
    unsigned int GetDuration() const { return m_duration; }
    unsigned int GetEnd() const { return m_end; }
    float GetLastFraction() const { return m_lastFraction; }
    bool IsAbsolute() const { return m_absolute; }

    // The eased fraction at elapsed (ms since the set started); t is
    // computed in double from the unsigned times.
    static double Ease(unsigned int elapsed, unsigned int delay, unsigned int duration, float smoothing);

protected:
    // Eases, stores the fraction and returns it.
    float Advance(unsigned int elapsed);

    TM_Transform* m_transform = nullptr;
    bool m_absolute;
    unsigned int m_duration;
    unsigned int m_delay;
    unsigned int m_end;
    float m_lastFraction = 0.0f;
    float m_smoothing;
};

// The instructions that change one value from a start to a target: V is
// float or TVec3. Absolute: start + change * f, and exactly the target at the
// end. Relative: each step adds its share of the change to the current
// value, and the last step whatever is missing, so the steps add up to the
// change and compose with other instructions on the same property. The
// subclass D reads and writes the property (Get and Set, called directly).
template <class V, class D>
class TM_Tween : public TM_Instruction {
public:
    // From duration, target, start (or the sentinel), delay, smoothing and
    // the absolute flag; the change is set by Reset.
    TM_Tween(unsigned int duration, V const& target, V const& start, unsigned int delay, float smoothing, bool absolute)
        : TM_Instruction(duration, delay, smoothing, absolute), m_start(start), m_target(target)
    {
    }

    void Initialize(TM_Transform* transform) override;
    void Reset() override;
    bool Update(unsigned int elapsed) override;

    V const& GetStart() const { return m_start; }
    V const& GetTarget() const { return m_target; }
    V const& GetChange() const { return m_change; }

protected:
    // Run before every step; the subclass may hide it with its own.
    void BeforeStep() {}

    V m_start;
    V m_target;
    V m_change{};
};

class TM_Alpha : public TM_Tween<float, TM_Alpha> {
public:
    using TM_Tween::TM_Tween;

private:
    friend class TM_Tween;
    float Get() const;
    void Set(float value);
};

class TM_Scale : public TM_Tween<TVec3, TM_Scale> {
public:
    using TM_Tween::TM_Tween;

private:
    friend class TM_Tween;
    TVec3 Get() const;
    void Set(TVec3 const& value);
};

class TM_Rotate : public TM_Tween<TVec3, TM_Rotate> {
public:
    using TM_Tween::TM_Tween;

private:
    friend class TM_Tween;
    TVec3 Get() const;
    void Set(TVec3 const& value);
};

// A straight move in the plane: target and start become (x, y, 1), the
// homogeneous element of a 2D target.
class TM_Move : public TM_Tween<TVec3, TM_Move> {
public:
    TM_Move(unsigned int duration, TVec2 const& target, TVec2 const& start, bool faceDirection, unsigned int delay,
            float smoothing, bool absolute);

private:
    friend class TM_Tween;
    TVec3 Get() const;
    void Set(TVec3 const& value);
    // With face direction, turns the target along the move (radians) while
    // the fraction is still 0.
    void BeforeStep();

    bool m_faceDirection;
};

// A move along a path of points, read from a path file: comma-separated
// numbers, the first a point count (only a hint), then x, y pairs. The time
// is spread over the path by length; a start offset (0 to below 1) starts
// part of the way along it.
class TM_MovePath : public TM_Instruction {
public:
    TM_MovePath(unsigned int duration, str const& fileName, TVec2 const& start, bool rotate, float startOffset,
                unsigned int delay, float smoothing, bool absolute);
    // The same over points given directly.
    TM_MovePath(unsigned int duration, std::vector<TVec2> const& points, TVec2 const& start, bool rotate,
                float startOffset, unsigned int delay, float smoothing, bool absolute);

    void Initialize(TM_Transform* transform) override;
    void Reset() override;
    bool Update(unsigned int elapsed) override;

    // Reads the path file and builds the path from its points; a name that
    // leaves its folder, a file that cannot be opened or read is reported
    // and gives no points.
    void Set(str const& fileName, TVec2 const& start);
    // Builds the path: points moved so that it begins at start (unless start
    // is the sentinel), the start segment and the cumulative fractions.
    void Set(std::vector<TVec2> const& points, TVec2 const& start);

    // The points of a path file's text: a pair with a coordinate that is not
    // a finite number within the screen's reach is dropped, and so is a last
    // x without its y.
    static std::vector<TVec2> ParsePath(char const* text, unsigned long length);

    std::vector<TVec3> const& GetPoints() const { return m_points; }
    std::vector<double> const& GetFractions() const { return m_fractions; }
    unsigned int GetStartSegment() const { return m_startSegment; }
    float GetStartOffset() const { return m_startOffset; }

private:
    // The largest magnitude a path coordinate may have.
    static constexpr double kCoordinateLimit = 1.0e6;

    // Ends the path: on its last point (absolute) or by what is left to it
    // (relative); false.
    bool Finish();
    void Place(TVec3 const& position);
    float SegmentFraction(float f) const;

    std::vector<TVec3> m_points;
    std::vector<double> m_fractions;
    unsigned int m_segment = 0;
    TVec3 m_segmentStart;
    TVec3 m_segmentChange;
    bool m_rotate;
    float m_startOffset;
    unsigned int m_startSegment = 0;
    TVec3 m_startPoint;
    // The path position reached so far: what a relative path adds to.
    TVec3 m_reached;
};
