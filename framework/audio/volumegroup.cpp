/*
 * Keeps a tree of volume groups whose effective volume is the product of the levels and fade
 * factors along the path from the root. SetVolume(float) sends each group's effective volume to
 * the sound manager under its id and then recomputes the whole subtree. TakeFade queues fades per
 * group, and Update advances them; the owner calls Update with the current time. Each group owns
 * and deletes its children and fades.
 */
#include "framework/audio/volumegroup.h"

#include "framework/audio/audiomanager.h"
#include "framework/motion/deltatime.h"
#include "nblib/sound/soundmanager.h"

GroupVolume::GroupVolume(int id, float level) : m_id(id), m_level(ClampLevel(level)) {}

GroupVolume::~GroupVolume()
{
    for (FadeEffect* fade : m_fades)
        delete fade;
    for (GroupVolume* child : m_children)
        delete child;
}

float GroupVolume::ParentVolume() const
{
    // The root has no parent, so it scales by 1.
    return m_parent ? m_parent->m_effective : 1.0f;
}

void GroupVolume::SetVolume(float parentVolume)
{
    // E.g. parent 0.8, level 0.5 and fade factor 1 give 0.4, which each child then receives as its
    // parentVolume.
    m_effective = parentVolume * m_level * m_fadeFactor;
    if (TSoundManager* manager = AudioManager::SoundManager())
        manager->SetTypeVolume(m_id, m_effective);
    for (GroupVolume* child : m_children)
        child->SetVolume(m_effective);
}

void GroupVolume::SetRootNodeVolume(float level)
{
    m_level = ClampLevel(level);
    SetVolume(1.0f);
}

GroupVolume* GroupVolume::Find(int id)
{
    // Depth-first with this group first; with duplicate ids the first one found wins.
    if (m_id == id)
        return this;
    for (GroupVolume* child : m_children)
        if (GroupVolume* found = child->Find(id))
            return found;
    return nullptr;
}

bool GroupVolume::SetVolume(int id, float level)
{
    GroupVolume* group = Find(id);
    if (!group)
        return false;
    group->m_level = ClampLevel(level);
    // Recomputing from the parent's stored effective volume also updates this group's whole
    // subtree.
    group->SetVolume(group->ParentVolume());
    return true;
}

bool GroupVolume::Add(int parentId, GroupVolume* group)
{
    GroupVolume* parent = Find(parentId);
    if (!parent)
        return false;
    // The tree takes ownership here: the destructor deletes every child.
    group->m_parent = parent;
    parent->m_children.push_back(group);
    group->SetVolume(parent->m_effective);
    return true;
}

bool GroupVolume::AddFadeEffect(int id, FadeEffect* fade, void const* owner)
{
    GroupVolume* group = Find(id);
    if (!group)
        return false;
    group->TakeFade(fade);
    group->m_fadeOwner = owner;
    return true;
}

bool GroupVolume::PutFadeBack(void const* owner)
{
    // A null owner never matches, so a fade given without an owner can't be put back this way.
    if (!owner || owner != m_fadeOwner)
        return false;
    for (FadeEffect* fade : m_fades)
        delete fade;
    m_fades.clear();
    m_fadeState = 3;
    m_fadeIndex = -1;
    m_fadeFactor = 1.0f;
    m_fadeOwner = nullptr;
    SetVolume(ParentVolume());
    return true;
}

void GroupVolume::TakeFade(FadeEffect* fade)
{
    // A group's timeline is as long as the fade itself.
    fade->Initialize(fade->m_duration);
    // Any factor left by an earlier finished fade is dropped here.
    m_fadeFactor = 1.0f;
    m_fades.push_back(fade);
    // A sequence already running: this fade follows, timed from its start.
    if (m_fadeIndex != -1)
        return;
    m_fadeState = 1;
    m_fadeIndex = 0;
    m_fadeStartTime = DeltaTime::Now();
    if (fade->m_start <= 16)
        SetVolume(ParentVolume() * fade->m_from);
}

void GroupVolume::Update(unsigned int now)
{
    if (m_fadeState == 1 && m_fadeIndex != -1) {
        // Every fade of the sequence is timed from the same start; unsigned subtraction stays
        // correct across a clock wrap.
        unsigned int const elapsed = now - m_fadeStartTime;
        FadeEffect const* fade = m_fades[m_fadeIndex];
        if (elapsed >= fade->m_start) {
            float const parent = ParentVolume();
            if (elapsed < fade->m_end) {
                // The faded value goes in as the parent volume, so SetVolume still applies the
                // level and the factor of 1.
                SetVolume(parent * fade->ValueAt(elapsed));
            } else {
                SetVolume(parent * fade->m_to);
                if (++m_fadeIndex >= int(m_fades.size())) {
                    // The faded level holds for every later recomputation.
                    m_fadeFactor = fade->m_to;
                    m_fadeState = 3;
                    m_fadeIndex = -1;
                    for (FadeEffect* done : m_fades)
                        delete done;
                    m_fades.clear();
                }
            }
        }
    }
    // Children advance whether or not this group is fading.
    for (GroupVolume* child : m_children)
        child->Update(now);
}
