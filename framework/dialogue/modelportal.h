// Model portals: a small 3D object that loops a move, turn and fade from
// one pose to another (the play screen's 3D cursor over the exits of a
// scene). The poses come from the portal's model-info script, a Lua file
// named after the portal that defines the global table `modelinfo`.
#pragma once

#include <memory>
#include <vector>

#include "nblib/base/str.h"
#include "nblib/base/vec.h"

class Model;
class TLuaTable;
class TM_Transform;
class TM_Transform3D;

class ModelPortal {
public:
    // Reads "startalpha", "endalpha", "timeanimation" and builds the model
    // from "model", then loads the poses. Without "model" the fault is
    // reported (fatal) and the portal stays without model.
    ModelPortal(str const& name, TLuaTable* table);
    ~ModelPortal();
    ModelPortal(ModelPortal const&) = delete;
    ModelPortal& operator=(ModelPortal const&) = delete;

    // Runs the model-info script in a state of its own and reads the two
    // poses. Each missing piece is reported as fatal and ends the reading;
    // the poses are not applied until the first run. True when both poses
    // were found.
    bool Load();

    // Pending: the next Update starts a run from state00; the portal is not
    // drawn meanwhile.
    void StartAnimation();
    void Update();
    void Animate();
    // Ends the runs; the model stays where the last one left it.
    void StopAnimation();
    void Draw();

    static void CallbackAnimationComplete(void* portal, TM_Transform* transform);

    str const& GetName() const { return m_name; }
    bool IsStartPending() const { return m_startPending; }
    // A portal left without model or poses by a reported fault does nothing.
    bool IsUsable() const { return m_model && m_loaded; }
    Model* GetModel() const { return m_model.get(); }
    TM_Transform3D* GetTransform() const { return m_transform.get(); }

    bool m_startPending = false;
    str m_name;
    std::shared_ptr<Model> m_model;
    std::shared_ptr<TM_Transform3D> m_transform;
    TVec3 m_position0{0, 0, 0};
    TVec3 m_position1{0, 0, 0};
    TVec3 m_rotation0{0, 0, 0};
    TVec3 m_rotation1{0, 0, 0};
    float m_startAlpha = 0;
    float m_endAlpha = 0;
    unsigned int m_animationTime = 0;

private:
    bool m_loaded = false;
};

// All portals of a screen, by name in load order; at most one shown.
class ModelPortalController {
public:
    ModelPortalController() {}

    void Load(str const& name, TLuaTable* table);
    // Shows the first portal of that name, unless one is shown already.
    void Show(str const& name);
    void Hide();
    void Update();
    // Wraps the drawing in a 3D block unless the renderer is in one.
    void Draw();

    // Null when none is shown.
    ModelPortal* GetShown() const;
    std::vector<std::shared_ptr<ModelPortal>> const& GetPortals() const { return m_portals; }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    std::vector<std::shared_ptr<ModelPortal>> m_portals;
    size_t m_shown = kNone;
};
