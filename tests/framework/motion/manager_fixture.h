// The transform manager on a hand-driven frame time, with instructions that
// record how they are updated.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transform.h"
#include "framework/motion/transformmanager.h"
#include "nblib/render/drawspec.h"

namespace frameworktest {

// What probes see: the tick in progress and any rule broken.
struct ProbeStats {
    unsigned int tick = 0;   // counts manager updates
    bool inTick = false;     // a manager update is running
    int updates = 0;
    int updatedTwiceInATick = 0;
    int startedInTheTickThatMadeThem = 0;
};

// What a probe saw; kept by the test beyond the probe, which its set frees.
struct ProbeLog {
    std::vector<unsigned int> seen;
};
using ProbeRef = std::shared_ptr<ProbeLog>;

// An instruction that only records: every elapsed it is given, and whether
// the rules of a tick hold for it.
class Probe : public TM_Instruction {
public:
    Probe(unsigned int duration, unsigned int delay, ProbeStats* stats)
        : TM_Instruction(duration, delay, ms_none, true), m_stats(stats)
    {
        m_bornTick = stats->tick;
        m_bornInTick = stats->inTick;
    }
    void Initialize(TM_Transform* transform) override
    {
        m_transform = transform;
        Reset();
    }
    void Reset() override { m_lastFraction = 0; }
    bool Update(unsigned int elapsed) override
    {
        ++m_stats->updates;
        if (m_updated && m_lastTick == m_stats->tick)
            ++m_stats->updatedTwiceInATick;
        if (m_bornInTick && m_bornTick == m_stats->tick)
            ++m_stats->startedInTheTickThatMadeThem;
        m_updated = true;
        m_lastTick = m_stats->tick;
        log->seen.push_back(elapsed);
        return elapsed < m_end;
    }
    ProbeRef log = std::make_shared<ProbeLog>();

private:
    ProbeStats* m_stats;
    unsigned int m_bornTick;
    bool m_bornInTick;
    bool m_updated = false;
    unsigned int m_lastTick = 0;
};

// A sprite's TDrawSpec with its target.
struct Sprite {
    TDrawSpec spec;
    TM_Transform2D target{spec};
};

class ManagerTest : public testing::Test {
protected:
    ManagerTest()
    {
        time = new DeltaTime();
        manager = new TransformManager();
    }
    ~ManagerTest() override
    {
        Singleton<TransformManager>::Destroy();
        Singleton<DeltaTime>::Destroy();
    }
    // One tick at frame time now.
    void Tick(unsigned int now)
    {
        time->m_now = now;
        stats.inTick = true;
        manager->Update();
        stats.inTick = false;
        ++stats.tick;
    }
    void At(unsigned int now) { time->m_now = now; }

    static TM_InstructionSet* SetOf(std::vector<TM_Instruction*> instructions)
    {
        auto* set = new TM_InstructionSet();
        set->m_instructions = std::move(instructions);
        return set;
    }
    // A set of one probe; what it sees is handed out through out.
    TM_InstructionSet* ProbeSet(unsigned int duration, unsigned int delay = 0, ProbeRef* out = nullptr)
    {
        auto* probe = new Probe(duration, delay, &stats);
        if (out)
            *out = probe->log;
        return SetOf({probe});
    }

    ProbeStats stats;
    DeltaTime* time;
    TransformManager* manager;
};

}  // namespace frameworktest
