// GroupVolume: one node of a tree of volume groups. A group's effective
// volume is its parent's × its level × its fade factor, and is pushed to the
// sound manager as the volume of the sound type with the group's id.
#pragma once

#include <vector>

class FadeEffect;

class GroupVolume {
public:
    // Level clamped to 0..1; no parent, idle, fade factor 1.
    GroupVolume(int id, float level);
    // Frees its fades and its subtree.
    ~GroupVolume();
    GroupVolume(GroupVolume const&) = delete;
    GroupVolume& operator=(GroupVolume const&) = delete;

    // Effective volume = parentVolume × level × fade factor, pushed for this
    // group and then for every child.
    void SetVolume(float parentVolume);
    void SetRootNodeVolume(float level);
    // Sets the level of the group with the id in this subtree; false when
    // there is none.
    bool SetVolume(int id, float level);
    // Adopts the group under the group with the parent id in this subtree.
    bool Add(int parentId, GroupVolume* group);
    // Gives the fade to the group with the id in this subtree; owner (may
    // be null) is who asked, the one that may put the fade back.
    bool AddFadeEffect(int id, FadeEffect* fade, void const* owner = nullptr);
    // When owner gave this group its latest fade: the fades are dropped
    // and the fade factor is 1 again, as if the group had never faded.
    // False (and nothing changes) when someone else faded it since.
    bool PutFadeBack(void const* owner);
    void Update(unsigned int now);
    // The group with the id in this subtree (itself first, depth-first).
    GroupVolume* Find(int id);

    int GetId() const { return m_id; }
    float GetLevel() const { return m_level; }
    float GetEffectiveVolume() const { return m_effective; }
    float GetFadeFactor() const { return m_fadeFactor; }
    bool IsFading() const { return m_fadeState == 1; }

private:
    float ParentVolume() const;
    void TakeFade(FadeEffect* fade);

    GroupVolume* m_parent = nullptr;
    int m_id;
    float m_level;
    float m_effective = 0.0f;
    int m_fadeState = 3;
    float m_fadeFactor = 1.0f;
    std::vector<FadeEffect*> m_fades;
    int m_fadeIndex = -1;
    unsigned int m_fadeStartTime = 0;
    void const* m_fadeOwner = nullptr;
    std::vector<GroupVolume*> m_children;
};
