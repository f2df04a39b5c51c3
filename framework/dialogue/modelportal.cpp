/*
 * ModelPortal builds a Model from the table's "model" entry, with a 3D transform target over it.
 * It then runs the script named after the portal and reads two poses, state00 and state01, from
 * that script's global modelinfo.states. StartAnimation only sets m_startPending; the next Update
 * turns that into one instruction set that moves, rotates and fades the model between the poses.
 * The completion callback sets the flag again, so the animation restarts until StopAnimation.
 * ModelPortalController keeps portals in load order, shows at most one at a time and draws it
 * inside a 3D block.
 */
#include "framework/dialogue/modelportal.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/dialogue/model.h"
#include "framework/motion/transform3d.h"
#include "framework/motion/transformmanager.h"
#include "nblib/render/renderer.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"

namespace {

// A message with the portal's name put in as a value.
str WithName(char const* pattern, str const& name)
{
    // A first call with no buffer measures the text; a negative result counts as 0, and one more
    // byte holds the terminator, which is then cut off. Example: "Cannot run script '%s'!" with
    // the name a measures 22, so the buffer is 23 and the result 22 characters. The name goes in
    // as an argument, so a % in it is printed as it is.
    int const size = std::snprintf(nullptr, 0, pattern, name.c_str());
    std::string text(static_cast<size_t>(size > 0 ? size : 0) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, name.c_str());
    text.resize(text.size() - 1);
    return str(text.c_str());
}

void ReadPose(TLuaTable const& state, TVec3* position, TVec3* rotation)
{
    TVec3* const targets[2] = {position, rotation};
    char const* const keys[2] = {"position", "rotation"};
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<TLuaTable> v(state.GetTable(keys[i]));
        // A missing position or rotation table leaves that vector as it was.
        if (v)
            *targets[i] = TVec3(static_cast<float>(v->GetNumber(1.0, 0.0)), static_cast<float>(v->GetNumber(2.0, 0.0)),
                                static_cast<float>(v->GetNumber(3.0, 0.0)));
    }
}

}  // namespace

ModelPortal::ModelPortal(str const& name, TLuaTable* table) : m_name(name)
{
    // Without a table the timing and alpha numbers keep their defaults.
    if (table) {
        m_startAlpha = static_cast<float>(table->GetNumber("startalpha", 0.0));
        m_endAlpha = static_cast<float>(table->GetNumber("endalpha", 0.0));
        m_animationTime = LuaBind::ToUnsigned(table->GetNumber("timeanimation", 0.0));
    }
    std::unique_ptr<TLuaTable> modelTable(table ? table->GetTable("model") : nullptr);
    // With no model table there is a fatal report, and the portal gets no model, no transform and
    // no poses.
    if (!modelTable) {
        LogError("No model table for ModelPortal!", str(__FILE__), __LINE__, true);
        return;
    }
    m_model = std::make_shared<Model>(modelTable.get());
    m_transform = std::make_shared<TM_Transform3D>(m_model.get());
    Load();
}

ModelPortal::~ModelPortal()
{
    // The target goes before the model it points at.
    m_transform.reset();
    m_model.reset();
}

bool ModelPortal::Load()
{
    // Cleared first, so a failing reload leaves the portal marked as not loaded; each missing step
    // below makes a fatal report.
    m_loaded = false;
    TScript script;
    // The portal's name is the script that is run.
    if (!script.RunScript(m_name)) {
        LogError(WithName("Cannot run script '%s'!", m_name).c_str(), str(__FILE__), __LINE__, true);
        return false;
    }
    std::unique_ptr<TLuaTable> info(script.GetGlobalTable(str("modelinfo")));
    if (!info) {
        LogError(WithName("Cannot find modalinfo table in '%s'!", m_name).c_str(), str(__FILE__), __LINE__, true);
        return false;
    }
    std::unique_ptr<TLuaTable> states(info->GetTable("states"));
    if (!states) {
        LogError("No states table for ModelPortal!", str(__FILE__), __LINE__, true);
        return false;
    }
    std::unique_ptr<TLuaTable> state0(states->GetTable("state00"));
    if (!state0) {
        LogError("No state00 table for ModelPortal", str(__FILE__), __LINE__, true);
        return false;
    }
    std::unique_ptr<TLuaTable> state1(states->GetTable("state01"));
    if (!state1) {
        LogError("No state01 table for ModelPortal", str(__FILE__), __LINE__, true);
        return false;
    }
    // The poses are read only once both states have been found.
    ReadPose(*state0, &m_position0, &m_rotation0);
    ReadPose(*state1, &m_position1, &m_rotation1);
    m_loaded = true;
    return true;
}

void ModelPortal::StartAnimation()
{
    // Only a flag; Update starts the animation.
    m_startPending = true;
}

void ModelPortal::Update()
{
    if (m_startPending && IsUsable())
        Animate();
}

void ModelPortal::Animate()
{
    TransformManager* manager = TransformManager::m_instance;
    if (!IsUsable() || !manager)
        return;
    auto* set = new TM_InstructionSet();
    float const smooth = TM_Instruction::ms_introOutro;
    // The move uses only the x and y of the poses, while the rotation takes all three angles; all
    // three instructions share the time and the smoothing.
    set->m_instructions.push_back(new TM_Move(m_animationTime, TVec2(m_position1.x, m_position1.y),
                                              TVec2(m_position0.x, m_position0.y), false, 0, smooth, true));
    set->m_instructions.push_back(new TM_Rotate(m_animationTime, m_rotation1, m_rotation0, 0, smooth, true));
    set->m_instructions.push_back(new TM_Alpha(m_animationTime, m_endAlpha, m_startAlpha, 0, smooth, true));
    auto* done = new TM_TransformCallback{this, &ModelPortal::CallbackAnimationComplete};
    manager->Add(m_transform.get(), set, done, nullptr);
    // Cleared once the set has been handed on; the completion callback sets it again.
    m_startPending = false;
}

void ModelPortal::CallbackAnimationComplete(void* portal, TM_Transform*)
{
    // Setting the flag again makes the next Update restart the animation, so it loops; a Draw made
    // while the flag is set draws nothing.
    static_cast<ModelPortal*>(portal)->m_startPending = true;
}

void ModelPortal::StopAnimation()
{
    // Cleared so that a loop's pending restart never happens.
    m_startPending = false;
    if (m_transform)
        if (TransformManager* manager = TransformManager::m_instance)
            manager->Delete(m_transform.get());
}

void ModelPortal::Draw()
{
    // Nothing is drawn until Update has started the first animation.
    if (!m_startPending && IsUsable())
        m_model->Draw();
}

void ModelPortalController::Load(str const& name, TLuaTable* table)
{
    // Every portal is kept, even one whose construction failed; if a name is loaded twice, Show
    // picks the first.
    m_portals.push_back(std::make_shared<ModelPortal>(name, table));
}

void ModelPortalController::Show(str const& name)
{
    // While one portal is shown, others are ignored, so Hide must come first; an unknown name does
    // nothing.
    if (m_shown != kNone)
        return;
    for (size_t i = 0; i < m_portals.size(); ++i) {
        if (m_portals[i]->GetName() == name) {
            // A portal that a reported fault left incomplete is never shown.
            if (!m_portals[i]->IsUsable())
                return;
            m_shown = i;
            m_portals[i]->StartAnimation();
            return;
        }
    }
}

void ModelPortalController::Hide()
{
    if (m_shown == kNone)
        return;
    m_portals[m_shown]->StopAnimation();
    m_shown = kNone;
}

void ModelPortalController::Update()
{
    if (ModelPortal* shown = GetShown())
        shown->Update();
}

void ModelPortalController::Draw()
{
    ModelPortal* shown = GetShown();
    if (!shown)
        return;
    TRenderer* renderer = TRenderer::GetInstance();
    // A 3D block is opened only when none is open and closed only when it was opened here; if
    // Begin3d fails, nothing is drawn.
    bool const wrap = !renderer->In3d();
    if (wrap && !renderer->Begin3d())
        return;
    shown->Draw();
    if (wrap)
        renderer->End3d();
}

ModelPortal* ModelPortalController::GetShown() const
{
    return m_shown == kNone ? nullptr : m_portals[m_shown].get();
}
