// The six timed actions of AnimatedBitmap, their Apply forms, the queue
// callbacks that re-arm them, and the children table.
#include <algorithm>
#include <climits>

#include "framework/widgets/animatedbitmap.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/motion/transformmanager.h"
#include "nblib/lua/lua.h"
#include "nblib/render/animsprite.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "framework/core/descriptionkeys.h"

namespace {

// Milliseconds from a key. An absent key reads as 0, and LuaBind::ToUnsigned does the conversion
// to unsigned.
unsigned int Ms(TLuaTable* table, char const* key)
{
    return LuaBind::ToUnsigned(table->GetNumber(key, 0));
}

// A float from a key, 0 when the key is absent.
float Float(TLuaTable* table, char const* key)
{
    return static_cast<float>(table->GetNumber(key, 0));
}

// Most keys default to false; callers pass true where a key should be on unless the table says
// otherwise, as with "anchored" in Move.
bool Flag(TLuaTable* table, char const* key, bool defaultValue = false)
{
    return table->GetBoolean(key, defaultValue);
}

// An absent "smoothing" reads as "none". GetSmoothingValue maps "none", like any name it does not
// know, to ms_none.
str Smoothing(TLuaTable* table)
{
    return table->GetString("smoothing", str("none"));
}

// A countdown computed in double: below 0 leaves the action idle.
int Countdown(double ms)
{
    // The sum is computed in double by the callers, so a negative initialdelay can cancel a delay.
    // For example, -500 + 200 = -300 gives -1, and the action stays idle instead of getting a
    // wrapped huge countdown.
    int const value = LuaBind::ToInt(ms);
    return value < 0 ? -1 : value;
}

// The set is heap-allocated and handed to StartQueue. StartQueue gives it to the transform
// manager, or deletes it when there is no manager.
TM_InstructionSet* SetOf(TM_Instruction* instruction)
{
    auto* set = new TM_InstructionSet();
    set->m_instructions.push_back(instruction);
    return set;
}

// Rotation and scale take one scripted number, applied equally to all three axes.
TVec3 Uniform(float v)
{
    return TVec3(v, v, v);
}

}  // namespace

// Each bound is clamped to INT_MAX before the cast, so a huge unsigned delay such as 3000000000
// cannot turn negative; it becomes INT_MAX instead.
int AnimatedBitmap::RandomDelay(unsigned int low, unsigned int high)
{
    // The generator's signed range: low above high gives a value between
    // them rather than a wrapped one.
    int const a = static_cast<int>(std::min(low, static_cast<unsigned int>(INT_MAX)));
    int const b = static_cast<int>(std::min(high, static_cast<unsigned int>(INT_MAX)));
    return m_random.RandRange(a, b);
}

// Names are compared exactly. Anything other than the three easing names, including "none" and the
// empty string, gives ms_none.
float AnimatedBitmap::GetSmoothingValue(str const& name)
{
    if (name == str("introoutro"))
        return TM_Instruction::ms_introOutro;
    if (name == str("intro"))
        return TM_Instruction::ms_intro;
    if (name == str("outro"))
        return TM_Instruction::ms_outro;
    return TM_Instruction::ms_none;
}

void AnimatedBitmap::ReadSound(TLuaTable* table, ActionBase& record)
{
    // The reset comes first, so an action table without "sound" clears the effect of an earlier
    // run of the same action.
    record.sound.reset();
    TLuaTable* sounds = table->GetTable("sound");
    if (!sounds)
        return;
    TLuaObjectWrapper* key = nullptr;
    // Only the first value the walk hands out is looked at; the other entries of the sound list
    // are ignored. This function deletes the wrappers it got from the walk.
    TLuaTable* first = sounds->GetNext(&key);
    if (first) {
        delete key;
        // Only a description table makes an effect.
        if (IsTable(first) && ms_sound.create)
            record.sound = ms_sound.create(first);
        delete first;
    }
    delete sounds;
}

void AnimatedBitmap::PlaySound(ActionBase const& record)
{
    // Does nothing when the record has no effect or no play hook is installed.
    if (record.sound && ms_sound.play)
        ms_sound.play(record.sound.get());
}

unsigned int AnimatedBitmap::StartQueue(TM_InstructionSet* first, TM_InstructionSet* back, QueueFunction function)
{
    // With no manager the sets have no owner, so both are deleted here. The action then does
    // nothing, and its completion callback never fires.
    TransformManager* manager = TransformManager::m_instance;
    if (!manager) {
        delete first;
        delete back;
        return 0;
    }
    // The queue callback carries this bitmap as its context; the static Callback...Complete
    // functions cast it back.
    unsigned int const queue = manager->Add(&m_transform, first, nullptr, new TM_QueueCallback{this, function});
    // The return leg is appended to the same queue, so it runs after the first set. If the queue
    // was not made, or the append returns 0, the set is deleted here.
    if (back && (queue == 0 || manager->Add(queue, back, nullptr) == 0))
        delete back;
    return queue;
}

// Starts the run partway along so that it finishes at end. For example, begin (0,0), end (100,0),
// duration 1000 and fraction 0.25 start at (25,0) for the remaining 750 ms.
void AnimatedBitmap::StartMove(float fraction)
{
    MoveRecord const& m = m_move;
    float const smoothing = GetSmoothingValue(m.smoothing);
    TVec2 const start = m.begin + (m.end - m.begin) * fraction;
    double const rest = static_cast<double>(m.duration) * (1.0 - static_cast<double>(fraction));
    // A duration of 0, or a fraction of 1 or more, gives a zero-length move instead of a negative
    // time.
    unsigned int const duration = rest > 0 ? static_cast<unsigned int>(rest) : 0u;
    TM_InstructionSet* first =
        SetOf(new TM_Move(duration, m.end, fraction == 0.0f ? m.begin : start, false, 0, smoothing, m.anchored));
    TM_InstructionSet* back = nullptr;
    // The return leg always takes the full duration from end back to begin, after a random wait
    // between mindelay and maxdelay.
    if (m.oscillate) {
        unsigned int const delay = static_cast<unsigned int>(std::max(0, RandomDelay(m.minDelay, m.maxDelay)));
        back = SetOf(new TM_Move(m.duration, m.begin, m.end, false, delay, smoothing, m.anchored));
    }
    StartQueue(first, back, &CallbackMoveComplete);
}

void AnimatedBitmap::StartPath(unsigned int duration)
{
    PathRecord const& p = m_path;
    // The path gets an explicit duration, so ApplyPath can run the same path in 1 ms.
    StartQueue(SetOf(new TM_MovePath(duration, p.fileName, TM_Instruction::ms_useCurrentTVec2, p.rotate, 0.0f, 0,
                                     GetSmoothingValue(p.smoothing), true)),
               nullptr, &CallbackPathComplete);
}

// The indexes follow the order of Actions and GetCountdown. Any other index does nothing.
void AnimatedBitmap::StartAction(int action)
{
    switch (action) {
    case 0:
        StartMove(0.0f);
        return;
    case 1: {
        RotateRecord const& r = m_rotate;
        float const s = GetSmoothingValue(r.smoothing);
        // Forward runs begin to end with no wait of its own, because forwarddelay is served by the
        // countdown. The return leg waits backwardDelay.
        TM_InstructionSet* back =
            r.oscillate ? SetOf(new TM_Rotate(r.duration, Uniform(r.begin), Uniform(r.end), r.backwardDelay, s, true))
                        : nullptr;
        StartQueue(SetOf(new TM_Rotate(r.duration, Uniform(r.end), Uniform(r.begin), 0, s, true)), back,
                   &CallbackRotationComplete);
        return;
    }
    case 2: {
        AlphaRecord const& a = m_alpha;
        // Random opacity makes a single 1 ms jump between two random picks, each scaled into the
        // minimum-to-maximum span. It has no return leg.
        if (a.randomOpacity) {
            float const span = a.maximum - a.minimum;
            float const from = a.minimum + span * m_random.RandFloat();
            float const to = a.minimum + span * m_random.RandFloat();
            StartQueue(SetOf(new TM_Alpha(1, to, from, 0, TM_Instruction::ms_none, true)), nullptr,
                       &CallbackAlphaComplete);
        } else {
            // Otherwise the opacity jumps to maximum in 1 ms, holds for a random delay, then jumps
            // back to minimum in 1 ms.
            unsigned int const hold = static_cast<unsigned int>(std::max(0, RandomDelay(a.minDelay, a.maxDelay)));
            StartQueue(SetOf(new TM_Alpha(1, a.maximum, a.minimum, 0, TM_Instruction::ms_none, true)),
                       SetOf(new TM_Alpha(1, a.minimum, a.maximum, hold, TM_Instruction::ms_none, true)),
                       &CallbackAlphaComplete);
        }
        return;
    }
    case 3: {
        TweenRecord const& f = m_fade;
        float const s = GetSmoothingValue(f.smoothing);
        // Fade and scale run begin to end. The return leg, when oscillating, waits the record's
        // delay first.
        TM_InstructionSet* back =
            f.oscillate ? SetOf(new TM_Alpha(f.duration, f.begin, f.end, f.delay, s, true)) : nullptr;
        StartQueue(SetOf(new TM_Alpha(f.duration, f.end, f.begin, 0, s, true)), back, &CallbackFadeComplete);
        return;
    }
    case 4:
        StartPath(m_path.duration);
        return;
    case 5: {
        TweenRecord const& c = m_scale;
        float const s = GetSmoothingValue(c.smoothing);
        TM_InstructionSet* back =
            c.oscillate ? SetOf(new TM_Scale(c.duration, Uniform(c.begin), Uniform(c.end), c.delay, s, true)) : nullptr;
        StartQueue(SetOf(new TM_Scale(c.duration, Uniform(c.end), Uniform(c.begin), 0, s, true)), back,
                   &CallbackScaleComplete);
        return;
    }
    default:
        return;
    }
}

// --- Reading the actions ---

void AnimatedBitmap::Move(TLuaTable* table, Callback* callback)
{
    // The callback is stored even when the table is null, so Move(nullptr, cb) only swaps the
    // callback. The earlier settings and countdown stay as they were.
    MoveRecord& m = m_move;
    m.callback = callback;
    if (!table)
        return;
    m.begin = TVec2(Float(table, "beginx"), Float(table, "beginy"));
    m.end = TVec2(Float(table, "endx"), Float(table, "endy"));
    m.duration = Ms(table, "duration");
    m.loop = Flag(table, "loop");
    m.oscillate = Flag(table, "oscillate");
    m.smoothing = Smoothing(table);
    m.minDelay = Ms(table, "mindelay");
    m.maxDelay = Ms(table, "maxdelay");
    m.fitToPixel = Flag(table, "fittopixel");
    // A move is anchored unless the table says otherwise.
    m.anchored = Flag(table, "anchored", true);
    // The first run waits initialdelay plus a random delay. For example, initialdelay 500,
    // mindelay 100 and maxdelay 300 give 600 to 800 ms.
    m.countdown = Countdown(table->GetNumber("initialdelay", 0) + RandomDelay(m.minDelay, m.maxDelay));
    // A random start begins the run at once at a random point, and sets the countdown to -1 so
    // that the countdown does not start it a second time.
    if (Flag(table, "randomstart")) {
        m.countdown = -1;
        StartMove(m_random.RandFloat());
    }
    ReadSound(table, m);
}

void AnimatedBitmap::Rotate(TLuaTable* table, Callback* callback)
{
    RotateRecord& r = m_rotate;
    r.callback = callback;
    if (!table)
        return;
    r.begin = Float(table, "beginrotation");
    r.end = Float(table, "endrotation");
    r.duration = Ms(table, "duration");
    r.loop = Flag(table, "loop");
    r.oscillate = Flag(table, "oscillate");
    r.smoothing = Smoothing(table);
    r.forwardDelay = Ms(table, "forwarddelay");
    r.backwardDelay = Ms(table, "backwarddelay");
    // The first run waits initialdelay plus forwarddelay. Looping runs wait forwarddelay again,
    // set in CallbackRotationComplete.
    r.countdown = Countdown(table->GetNumber("initialdelay", 0) + r.forwardDelay);
    ReadSound(table, r);
}

void AnimatedBitmap::Alpha(TLuaTable* table, Callback* callback)
{
    AlphaRecord& a = m_alpha;
    a.callback = callback;
    if (!table)
        return;
    a.minimum = Float(table, "minopacity");
    a.maximum = Float(table, "maxopacity");
    a.minDelay = Ms(table, "mindelay");
    a.maxDelay = Ms(table, "maxdelay");
    a.randomOpacity = Flag(table, "randomopacity");
    // The flicker reads no initialdelay: the first change comes after a random delay between
    // mindelay and maxdelay.
    a.countdown = Countdown(RandomDelay(a.minDelay, a.maxDelay));
    ReadSound(table, a);
}

void AnimatedBitmap::ReadTween(TLuaTable* table, Callback* callback, TweenRecord& record, char const* beginKey,
                               char const* endKey)
{
    record.callback = callback;
    if (!table)
        return;
    record.begin = Float(table, beginKey);
    record.end = Float(table, endKey);
    record.loop = Flag(table, "loop");
    record.oscillate = Flag(table, "oscillate");
    record.duration = Ms(table, "duration");
    record.delay = Ms(table, "delay");
    record.smoothing = Smoothing(table);
    // The same delay key serves three waits: after initialdelay before the first run, between
    // looping runs, and before an oscillation's return leg.
    record.countdown = Countdown(table->GetNumber("initialdelay", 0) + record.delay);
    ReadSound(table, record);
}

void AnimatedBitmap::Fade(TLuaTable* table, Callback* callback)
{
    ReadTween(table, callback, m_fade, "beginopacity", "endopacity");
}

void AnimatedBitmap::Scale(TLuaTable* table, Callback* callback)
{
    ReadTween(table, callback, m_scale, "beginscale", "endscale");
}

// Reads only the keys shared with ApplyPath, so applying a path leaves the countdown, callback and
// sound alone.
void AnimatedBitmap::ReadPathKeys(TLuaTable* table)
{
    PathRecord& p = m_path;
    p.fileName = table->GetString("filename", str());
    p.duration = Ms(table, "duration");
    p.rotate = Flag(table, "rotate");
    p.loop = Flag(table, "loop");
    p.delay = Ms(table, "delay");
    p.smoothing = Smoothing(table);
}

void AnimatedBitmap::Path(TLuaTable* table, Callback* callback)
{
    m_path.callback = callback;
    if (!table)
        return;
    ReadPathKeys(table);
    m_path.countdown = Countdown(table->GetNumber("initialdelay", 0) + m_path.delay);
    ReadSound(table, m_path);
}

// --- The Apply forms ---

void AnimatedBitmap::ApplyMove(TLuaTable* table)
{
    if (!table)
        return;
    // A looping move has no end state, so it is started as an ordinary move. Passing no callback
    // clears any stored one.
    if (Flag(table, "loop")) {
        Move(table, nullptr);
        return;
    }
    // An oscillating run ends back at its start, so the begin keys hold its final position.
    bool const back = Flag(table, "oscillate");
    float const x = Float(table, back ? "beginx" : "endx");
    float const y = Float(table, back ? "beginy" : "endy");
    // Here "anchored" defaults to false. When it is set, the offset is added to the current
    // position: at (10,20), an end of (5,-5) lands on (15,15).
    if (Flag(table, "anchored", false)) {
        m_transform.SetX(m_transform.GetX() + x);
        m_transform.SetY(m_transform.GetY() + y);
    } else {
        m_transform.SetX(x);
        m_transform.SetY(y);
    }
}

void AnimatedBitmap::ApplyRotate(TLuaTable* table)
{
    if (!table)
        return;
    if (Flag(table, "loop"))
        Rotate(table, nullptr);
    else
        m_transform.SetZrotation(Float(table, Flag(table, "oscillate") ? "beginrotation" : "endrotation"));
}

void AnimatedBitmap::ApplyAlpha(TLuaTable* table)
{
    // A flicker has no end state, so applying one starts it with no callback.
    Alpha(table, nullptr);
}

void AnimatedBitmap::ApplyFade(TLuaTable* table)
{
    if (!table)
        return;
    if (Flag(table, "loop"))
        Fade(table, nullptr);
    else
        m_transform.SetAlpha(Float(table, Flag(table, "oscillate") ? "beginopacity" : "endopacity"));
}

void AnimatedBitmap::ApplyScale(TLuaTable* table)
{
    if (!table)
        return;
    if (Flag(table, "loop")) {
        Scale(table, nullptr);
        return;
    }
    float const s = Float(table, Flag(table, "oscillate") ? "beginscale" : "endscale");
    // Scale is set equally on all three axes, as the timed scale runs.
    m_transform.SetXYZscale(s, s, s);
}

void AnimatedBitmap::ApplyPath(TLuaTable* table)
{
    if (!table)
        return;
    // The path keys are overwritten here, so a later timed Path run uses this file unless Path
    // reads a table again.
    ReadPathKeys(table);
    // One millisecond over the path lands the bitmap on its end.
    StartPath(1);
}

// --- Completion ---

void AnimatedBitmap::ReportCompletion(ActionBase& record)
{
    // The callback is copied before the call, because the callee may store a new one or destroy
    // the bitmap.
    Callback* callback = record.callback;
    if (!callback)
        return;
    std::weak_ptr<char> life = m_life;
    callback->Call(&m_transform);
    // When the weak reference has expired the bitmap is gone, so no member may be touched.
    if (life.expired())
        return;
    // The callback is cleared only when the callee did not start the action again with a new one.
    // A callback that chains another Move keeps its successor.
    if (record.callback == callback)
        record.callback = nullptr;
}

void AnimatedBitmap::Completed(ActionBase& record, bool rearm, int countdown)
{
    // The countdown is re-armed before reporting, so a callback that restarts the action sets the
    // countdown that stands, not this one.
    if (rearm)
        record.countdown = countdown;
    ReportCompletion(record);
}

void AnimatedBitmap::CallbackMoveComplete(void* context, TM_Transform*, unsigned int)
{
    auto* b = static_cast<AnimatedBitmap*>(context);
    // Without a loop the countdown argument is ignored, because rearm is false. With a loop, the
    // next run waits a new random delay.
    b->Completed(b->m_move, b->m_move.loop, 
                 b->m_move.loop ? Countdown(b->RandomDelay(b->m_move.minDelay, b->m_move.maxDelay)) : 0);
}

void AnimatedBitmap::CallbackRotationComplete(void* context, TM_Transform*, unsigned int)
{
    auto* b = static_cast<AnimatedBitmap*>(context);
    b->Completed(b->m_rotate, b->m_rotate.loop, Countdown(b->m_rotate.forwardDelay));
}

void AnimatedBitmap::CallbackAlphaComplete(void* context, TM_Transform*, unsigned int)
{
    // The flicker always goes on.
    auto* b = static_cast<AnimatedBitmap*>(context);
    // There is no loop key: each completion re-arms with a new random delay between mindelay and
    // maxdelay.
    b->Completed(b->m_alpha, true, Countdown(b->RandomDelay(b->m_alpha.minDelay, b->m_alpha.maxDelay)));
}

void AnimatedBitmap::CallbackFadeComplete(void* context, TM_Transform*, unsigned int)
{
    auto* b = static_cast<AnimatedBitmap*>(context);
    b->Completed(b->m_fade, b->m_fade.loop, Countdown(b->m_fade.delay));
}

void AnimatedBitmap::CallbackPathComplete(void* context, TM_Transform*, unsigned int)
{
    auto* b = static_cast<AnimatedBitmap*>(context);
    b->Completed(b->m_path, b->m_path.loop, Countdown(b->m_path.delay));
}

void AnimatedBitmap::CallbackScaleComplete(void* context, TM_Transform*, unsigned int)
{
    auto* b = static_cast<AnimatedBitmap*>(context);
    b->Completed(b->m_scale, b->m_scale.loop, Countdown(b->m_scale.delay));
}

// --- Children ---

void AnimatedBitmap::Children(TLuaTable* table)
{
    // The list and index are cleared first, so a null table, or one without a list, leaves no
    // children.
    m_children.list.clear();
    m_children.current = 0;
    if (!table)
        return;
    m_children.minDelay = Ms(table, "mindelay");
    m_children.maxDelay = Ms(table, "maxdelay");
    // The wait before the first turn is a random delay between the two keys. The max guards
    // against a negative value.
    m_children.wait = static_cast<unsigned int>(std::max(0, RandomDelay(m_children.minDelay, m_children.maxDelay)));
    // The action names map to modes 1 to 4. A missing or unknown action gives mode 5.
    str const action = table->GetString("action", str());
    if (action == str("showall"))
        m_children.mode = 1;
    else if (action == str("random"))
        m_children.mode = 2;
    else if (action == str("linear"))
        m_children.mode = 3;
    else if (action == str("randomnowait"))
        m_children.mode = 4;
    else
        m_children.mode = 5;

    TLuaTable* list = table->GetTable("list");
    if (!list) {
        // The mode and delays above are already set even though no children get built.
        LogError("listTable", str(__FILE__), __LINE__, true);
        return;
    }
    TLuaObjectWrapper* key = nullptr;
    // Each table entry becomes a child through Create. Other values are logged and skipped. Every
    // value wrapper is deleted, whatever its kind.
    while (TLuaTable* value = list->GetNext(&key)) {
        if (IsTable(value))
            m_children.list.push_back(Create(value));
        else
            LogError("children: a list entry is not a table", str(__FILE__), __LINE__, false);
        delete value;
    }
    delete list;
    // Children are ordered by their sprite's layer, lowest first. Each child's sprite is
    // dereferenced, so every child needs one after construction. std::sort is not stable, so
    // children on the same layer may change order.
    std::sort(m_children.list.begin(), m_children.list.end(),
              [](std::shared_ptr<AnimatedBitmap> const& a, std::shared_ptr<AnimatedBitmap> const& b) {
                  return a->m_sprite->mLayer < b->m_sprite->mLayer;
              });
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// Each entry names the schema that describes its own table.
nbDescriptionSchemaRegistrar const s_actionListKeys({"AnimatedBitmap.actions", nullptr, "The timed actions an animated bitmap can run.",
        {{"move", TKeyKind::Table, false, "a move", "AnimatedBitmap.move"},
         {"rotate", TKeyKind::Table, false, "a turn", "AnimatedBitmap.rotate"},
         {"alpha", TKeyKind::Table, false, "a flicker of opacity", "AnimatedBitmap.alpha"},
         {"fade", TKeyKind::Table, false, "a fade", "AnimatedBitmap.fade"},
         {"path", TKeyKind::Table, false, "a move along a path file", "AnimatedBitmap.path"},
         {"scale", TKeyKind::Table, false, "a change of size", "AnimatedBitmap.scale"}}});

// The base that move, rotate, fade, scale and path name as their parent. The alpha schema names
// none and lists "sound" itself, since the flicker reads none of the other keys.
nbDescriptionSchemaRegistrar const s_actionKeys({"AnimatedBitmap.action", nullptr, "What every timed action of an animated bitmap takes.",
        {{"loop", TKeyKind::Boolean, false, "starts again at the end"},
         {"duration", TKeyKind::Number, false, "one run, ms"},
         {"smoothing", TKeyKind::String, false, "easing: \"none\", \"intro\", \"outro\" or \"introoutro\""},
         {"initialdelay", TKeyKind::Number, false, "pause before the first run, ms"},
         {"sound", TKeyKind::Table, false, "sound effects; the first plays with each run", "SoundEffect{}"}}});

nbDescriptionSchemaRegistrar const s_moveKeys({"AnimatedBitmap.move", "AnimatedBitmap.action", "A move of an animated bitmap.",
        {{"beginx", TKeyKind::Number, false, "start, pixels"},
         {"beginy", TKeyKind::Number, false, "start, pixels"},
         {"endx", TKeyKind::Number, false, "end, pixels"},
         {"endy", TKeyKind::Number, false, "end, pixels"},
         {"mindelay", TKeyKind::Number, false, "least pause between runs, ms"},
         {"maxdelay", TKeyKind::Number, false, "longest pause between runs, ms"},
         {"fittopixel", TKeyKind::Boolean, false, "positions round to whole pixels"},
         {"anchored", TKeyKind::Boolean, false, "relative to its start position"},
         {"randomstart", TKeyKind::Boolean, false, "starts at a random point of the run"},
         {"oscillate", TKeyKind::Boolean, false, "runs back and forth"}}});

nbDescriptionSchemaRegistrar const s_rotateKeys({"AnimatedBitmap.rotate", "AnimatedBitmap.action", "A turn of an animated bitmap.",
        {{"beginrotation", TKeyKind::Number, false, "start, turns"},
         {"endrotation", TKeyKind::Number, false, "end, turns"},
         {"forwarddelay", TKeyKind::Number, false, "pause before a forward run, ms"},
         {"backwarddelay", TKeyKind::Number, false, "pause before a backward run, ms"},
         {"oscillate", TKeyKind::Boolean, false, "runs back and forth"}}});

nbDescriptionSchemaRegistrar const s_alphaKeys({"AnimatedBitmap.alpha", nullptr, "A flicker of an animated bitmap's opacity.",
        {{"minopacity", TKeyKind::Number, false, "least opacity, 0 to 1"},
         {"maxopacity", TKeyKind::Number, false, "greatest opacity, 0 to 1"},
         {"mindelay", TKeyKind::Number, false, "least pause between changes, ms"},
         {"maxdelay", TKeyKind::Number, false, "longest pause between changes, ms"},
         {"randomopacity", TKeyKind::Boolean, false, "each change to a random opacity"},
         {"sound", TKeyKind::Table, false, "sound effects; the first plays with each change", "SoundEffect{}"}}});

nbDescriptionSchemaRegistrar const s_fadeKeys({"AnimatedBitmap.fade", "AnimatedBitmap.action", "A fade of an animated bitmap.",
        {{"beginopacity", TKeyKind::Number, false, "start, 0 to 1"},
         {"endopacity", TKeyKind::Number, false, "end, 0 to 1"},
         {"delay", TKeyKind::Number, false, "pause between runs, ms"},
         {"oscillate", TKeyKind::Boolean, false, "runs back and forth"}}});

nbDescriptionSchemaRegistrar const s_scaleKeys({"AnimatedBitmap.scale", "AnimatedBitmap.action", "A change of an animated bitmap's size.",
        {{"beginscale", TKeyKind::Number, false, "start, times"},
         {"endscale", TKeyKind::Number, false, "end, times"},
         {"delay", TKeyKind::Number, false, "pause between runs, ms"},
         {"oscillate", TKeyKind::Boolean, false, "runs back and forth"}}});

nbDescriptionSchemaRegistrar const s_pathKeys({"AnimatedBitmap.path", "AnimatedBitmap.action", "A move of an animated bitmap along a path file.",
        {{"filename", TKeyKind::String, false, "the path file"},
         {"rotate", TKeyKind::Boolean, false, "turns along the path"},
         {"delay", TKeyKind::Number, false, "pause between runs, ms"},
         {"oscillate", TKeyKind::Boolean, false, "runs back and forth"}}});

// Only "list" is marked required; Children logs an error when it is missing.
nbDescriptionSchemaRegistrar const s_childrenKeys({"AnimatedBitmap.children", nullptr, "Bitmaps an animated bitmap shows in turn.",
        {{"list", TKeyKind::Table, true, "the bitmaps", "AnimatedBitmap.bitmap[]"},
         {"action", TKeyKind::String, false, "how they take turns: \"showall\", \"random\", \"linear\" or \"randomnowait\""},
         {"mindelay", TKeyKind::Number, false, "least pause between two, ms"},
         {"maxdelay", TKeyKind::Number, false, "longest pause between two, ms"}}});

}  // namespace
