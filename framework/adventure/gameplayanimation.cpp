#include "framework/adventure/gameplayanimation.h"

#include <algorithm>

#include "framework/widgets/animatedbitmap.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "framework/core/descriptionkeys.h"

namespace {

// Elements 1 up to the table's length, each as text; past the length nothing.
// A hole reads as "", unlike nbReadNameList, which skips holes and keeps every key.
std::vector<str> ReadArray(TLuaTable* table, char const* key)
{
    std::vector<str> out;
    std::unique_ptr<TLuaTable> list(table->GetTable(key));
    if (!list)
        return out;
    int const size = list->GetSize();
    for (int i = 1; i <= size; ++i)
        out.push_back(list->GetString(double(i), str("")));
    return out;
}

// Notices still held by pictures after their animation has gone: kept until
// they fire or their picture goes, so a late call is harmless.
std::vector<std::shared_ptr<GameplayAnimation::CompletionRecord>>& Orphans()
{
    static std::vector<std::shared_ptr<GameplayAnimation::CompletionRecord>> orphans;
    return orphans;
}

// Whether the picture may still call the record.
bool MayStillFire(GameplayAnimation::CompletionRecord const& record)
{
    return !record.fired && !record.bitmap.expired();
}

}  // namespace

// The six actions in the order they start: the table, the picture's start
// and its at-once form.
struct GameplayAnimation::Action {
    std::unique_ptr<TLuaTable> GameplayAnimation::*table;
    void (AnimatedBitmap::*start)(TLuaTable*, Callback*);
    void (AnimatedBitmap::*apply)(TLuaTable*);
};

GameplayAnimation::Action const GameplayAnimation::kActions[6] = {
    {&GameplayAnimation::m_move, &AnimatedBitmap::Move, &AnimatedBitmap::ApplyMove},
    {&GameplayAnimation::m_rotate, &AnimatedBitmap::Rotate, &AnimatedBitmap::ApplyRotate},
    {&GameplayAnimation::m_alpha, &AnimatedBitmap::Alpha, &AnimatedBitmap::ApplyAlpha},
    {&GameplayAnimation::m_fade, &AnimatedBitmap::Fade, &AnimatedBitmap::ApplyFade},
    {&GameplayAnimation::m_path, &AnimatedBitmap::Path, &AnimatedBitmap::ApplyPath},
    {&GameplayAnimation::m_scale, &AnimatedBitmap::Scale, &AnimatedBitmap::ApplyScale},
};

GameplayAnimation::GameplayAnimation(TLuaTable* table, unsigned char index) : m_index(index)
{
    if (!table)
        return;
    m_name = table->GetString("name", str(""));
    m_layer = table->GetString("layer", str(""));
    m_framespeed = LuaBind::ToUnsigned(table->GetNumber("framespeed", 0.0));
    m_crossfade = table->GetBoolean("crossfade", false);
    m_animation = table->GetString("animation", str(""));
    m_clearprevious = table->GetBoolean("clearprevious", false);
    m_callback = table->GetBoolean("callback", false);
    m_move.reset(table->GetTable("move"));
    m_rotate.reset(table->GetTable("rotate"));
    m_alpha.reset(table->GetTable("alpha"));
    m_fade.reset(table->GetTable("fade"));
    m_path.reset(table->GetTable("path"));
    m_scale.reset(table->GetTable("scale"));
    m_nextAnimations = ReadArray(table, "nextanimations");
    m_soundsToActivate = ReadArray(table, "activatesounds");
    m_soundsToDeactivate = ReadArray(table, "deactivatesounds");
}

GameplayAnimation::~GameplayAnimation()
{
    std::vector<std::shared_ptr<CompletionRecord>>& orphans = Orphans();
    orphans.erase(std::remove_if(orphans.begin(), orphans.end(),
                                 [](std::shared_ptr<CompletionRecord> const& r) { return !MayStillFire(*r); }),
                  orphans.end());
    for (auto* list : {&m_callbacks, &m_retired})
        for (std::shared_ptr<CompletionRecord> const& record : *list) {
            record->owner = nullptr;
            if (MayStillFire(*record))
                orphans.push_back(record);
        }
}

void GameplayAnimation::ApplyAnimation(std::shared_ptr<AnimatedBitmap> bitmap, Callback* done, bool atOnce)
{
    RetireCallbacks();
    if (!bitmap)
        return;
    m_bitmap = bitmap;
    if (m_clearprevious)
        bitmap->StopCurrentAnimations();

    if (atOnce) {
        bitmap->ApplyFrameAnimation(m_framespeed, m_crossfade, m_animation);
        for (Action const& action : kActions)
            if (TLuaTable* table = (this->*action.table).get())
                (bitmap.get()->*action.apply)(table);
        PruneRetired(nullptr);
        return;
    }

    m_state = kRunning;
    m_done = done;
    bool const notifyFrames = m_animation == str("once") && m_framespeed != 0;
    bitmap->FrameAnimation(m_framespeed, m_crossfade, m_animation, notifyFrames ? NewCallBack() : nullptr);
    for (Action const& action : kActions)
        if (TLuaTable* table = (this->*action.table).get())
            (bitmap.get()->*action.start)(table, NewCallBack());
    // The frame animation and every action this animation has were handed
    // new notices, so the picture holds none of an earlier run any more.
    PruneRetired(bitmap.get());
}

Callback* GameplayAnimation::NewCallBack()
{
    auto record = std::make_shared<CompletionRecord>();
    record->context = record.get();
    record->function = &CallbackCheckCallbacks;
    record->owner = this;
    record->run = m_run;
    record->bitmap = m_bitmap;
    m_callbacks.push_back(record);
    return record.get();
}

void GameplayAnimation::CallbackCheckCallbacks(void* context, TM_Transform* transform)
{
    auto* record = static_cast<CompletionRecord*>(context);
    // Kept alive through the call: the animation may drop it meanwhile, and
    // the picture compares the pointer once the call has returned.
    std::shared_ptr<CompletionRecord> const keep = record->shared_from_this();
    if (record->fired)
        return;
    record->fired = true;
    GameplayAnimation* owner = record->owner;
    if (!owner || record->run != owner->m_run)
        return;
    owner->CheckCallbacks(transform);
}

void GameplayAnimation::CheckCallbacks(TM_Transform* transform)
{
    ++m_fired;
    if (m_fired == m_callbacks.size())
        m_state = kFinishing;
    if (m_state != kFinishing)
        return;
    unsigned int const run = m_run;
    if (Callback* done = m_done) {
        // Forgotten before the call: the callee may start the next run with
        // a notice of its own.
        m_done = nullptr;
        std::weak_ptr<char> life = m_life;
        done->Call(transform);
        if (life.expired())
            return;
    }
    // A new run started by the notice owns the state now; one applied at
    // once leaves it to this run to finish.
    if (m_run != run && m_state != kFinishing)
        return;
    RetireCallbacks();
    m_state = kIdle;
}

void GameplayAnimation::RetireCallbacks()
{
    for (std::shared_ptr<CompletionRecord>& record : m_callbacks)
        if (MayStillFire(*record))
            m_retired.push_back(std::move(record));
    m_callbacks.clear();
    m_fired = 0;
    ++m_run;
}

void GameplayAnimation::PruneRetired(AnimatedBitmap const* replaced)
{
    m_retired.erase(std::remove_if(m_retired.begin(), m_retired.end(),
                                   [replaced](std::shared_ptr<CompletionRecord> const& r) {
                                       return !MayStillFire(*r) || r->bitmap.lock().get() == replaced;
                                   }),
                    m_retired.end());
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

nbDescriptionSchemaRegistrar const s_animationKeys({"GameplayAnimation", "AnimatedBitmap.actions", "A scripted animation of a layer (an entry of \"animations\").",
        {{"name", TKeyKind::String, false, "its name, by which events start it"},
         {"layer", TKeyKind::String, false, "the layer it moves"},
         {"framespeed", TKeyKind::Number, false, "time of one frame of the layer's animation, ms"},
         {"crossfade", TKeyKind::Boolean, false, "frames fade into each other"},
         {"animation", TKeyKind::String, false, "how the frames run: \"once\", \"wrap\", \"nowrap\" or \"random\""},
         {"clearprevious", TKeyKind::Boolean, false, "stops what the layer did before"},
         {"callback", TKeyKind::Boolean, false, "the animation's end is awaited before the event goes on"},
         {"nextanimations", TKeyKind::Table, false, "animations started when it ends, a list of names"},
         {"activatesounds", TKeyKind::Table, false, "sound effects started with it, a list of names"},
         {"deactivatesounds", TKeyKind::Table, false, "sound effects stopped with it, a list of names"}}});

}  // namespace
