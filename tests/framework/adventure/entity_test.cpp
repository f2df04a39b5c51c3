// Scene entities: depths and names read from script tables, the draw-list
// order and the base saved record.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/adventure/gameplayentity.h"
#include "tests/framework/core/lua_fixture.h"

namespace {

// The smallest concrete entity: the base behaviour only.
class PlainEntity : public GameplayEntity {
public:
    // Every override is a no-op, so only the base constructor, the flag handling and the save
    // record are exercised.
    PlainEntity(TLuaTable* table, TLuaTable* info) : GameplayEntity(table, info) {}
    void Update(unsigned int) override {}
    void Draw(TDrawSpec const&) override {}
    void PostDraw(TDrawSpec const&) override {}
    void Pause() override {}
    void Resume() override {}
    void LoadAssets() override {}
    void ReleaseAssets() override {}
};

class EntityTest : public ::testing::Test {
protected:
    // The info table is passed as nullptr, and the script table is freed as soon as construction
    // finishes.
    std::unique_ptr<PlainEntity> Make(std::string const& lua)
    {
        std::unique_ptr<TLuaTable> table = lua_.Table(lua);
        return std::make_unique<PlainEntity>(table.get(), nullptr);
    }
    frameworktest::LuaTables lua_;
};

TEST_F(EntityTest, DepthIsClampedThenTruncated)
{
    struct Case {
        char const* table;
        unsigned int depth;
    } const cases[] = {
        {"{}", 0u},
        {"{ depth = -3 }", 0u},
        {"{ depth = 2.9 }", 2u},
        {"{ depth = 4294967295 }", 4294967295u},
        {"{ depth = 1e12 }", 4294967295u},
        {"{ depth = 3000000000.5 }", 3000000000u},
        {"{ depth = '17' }", 17u},
        {"{ depth = 0/0 }", 0u},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Make(c.table)->m_depth, c.depth) << c.table;
}

TEST_F(EntityTest, NameAndFlagsAfterConstruction)
{
    auto unnamed = Make("{ depth = 4 }");
    EXPECT_EQ(std::string(unnamed->m_name.c_str()), "");
    EXPECT_EQ(unnamed->m_flags, 0);
    EXPECT_EQ(std::string(Make("{ name = 'door' }")->m_name.c_str()), "door");
    // The info table is not the base's business, and a missing table gives defaults.
    std::unique_ptr<TLuaTable> info = lua_.Table("{ depth = 9, name = 'info' }");
    // A null table gives depth 0 and an empty name. Depth and name are never read from the info
    // table, even when it has both.
    PlainEntity bare(nullptr, info.get());
    EXPECT_EQ(bare.m_depth, 0u);
    EXPECT_EQ(std::string(bare.m_name.c_str()), "");
}

// The sort compares depths as unsigned values: e (3000000000) comes first, then g (2147483648) and
// b (300). After them come the three entries at depth 10 and the two at depth 2. Entries with the
// same depth stay in script order (a,d,f then c,h), so the sort must be stable.
TEST_F(EntityTest, DrawListSortsByDescendingUnsignedDepthKeepingScriptOrder)
{
    lua_.Run("scene = { { name = 'a', depth = 10 }, { name = 'b', depth = 300 }, { name = 'c', depth = 2 },"
             " { name = 'd', depth = 10 }, { name = 'e', depth = 3000000000 }, { name = 'f', depth = 10 },"
             " { name = 'g', depth = 2147483648 }, { name = 'h', depth = 2 } }");
    std::vector<std::unique_ptr<PlainEntity>> owned;
    std::vector<GameplayEntity*> list;
    for (int i = 1; i <= 8; ++i) {
        // The global is read afresh on each iteration, and entry i is taken by its 1-based Lua
        // index.
        std::unique_ptr<TLuaTable> scene = lua_.Global("scene");
        std::unique_ptr<TLuaTable> entry(scene->GetTable(double(i)));
        owned.push_back(std::make_unique<PlainEntity>(entry.get(), nullptr));
        list.push_back(owned.back().get());
    }
    GameplayEntity::SortDrawList(list);
    std::string order;
    for (GameplayEntity* e : list)
        order += e->m_name.c_str();
    EXPECT_EQ(order, "egbadfch");

    // The comparator is a strict ordering: it is true when the first entity is deeper and false
    // for equal depths.
    GameplayEntity::GameplayEntitySort deeper;
    EXPECT_TRUE(deeper(owned[4].get(), owned[1].get()));   // 3000000000 behind 300
    EXPECT_FALSE(deeper(owned[0].get(), owned[3].get()));  // equal depths: neither first
}

TEST_F(EntityTest, BaseRecordIsTheFlagsByte)
{
    auto entity = Make("{ depth = 1 }");
    // The base save record is a single byte holding the flags.
    EXPECT_EQ(entity->GetSaveDataSize(), 1u);

    std::vector<unsigned char> record{0xAA};
    entity->m_flags = 0x05;
    // GetSaveData appends to the vector, so the 0xAA already in it is kept.
    entity->GetSaveData(record);
    EXPECT_EQ(record, (std::vector<unsigned char>{0xAA, 0x05}));

    unsigned char const all = 0xFF;
    // SetSaveData copies all eight bits, including bits the base class never sets itself.
    entity->SetSaveData(&all);
    EXPECT_EQ(entity->m_flags, 0xFF);
    EXPECT_EQ(entity->GetSaveDataSize(), 1u);
}

// Activation uses bit 0x01 and visibility uses bit 0x02. The high bits 0xF0 are set first to show
// that each call changes only its own bit.
TEST_F(EntityTest, BaseActivationAndVisibilityTouchOnlyTheirBits)
{
    auto entity = Make("{}");
    entity->m_flags = 0xF0;
    entity->Activate(true);
    EXPECT_EQ(entity->m_flags, 0xF1);
    EXPECT_TRUE(entity->IsActive());
    entity->SetVisible(true);
    EXPECT_EQ(entity->m_flags, 0xF3);
    entity->Deactivate(true);
    EXPECT_EQ(entity->m_flags, 0xF2);
    entity->SetInvisible(false);
    EXPECT_EQ(entity->m_flags, 0xF0);
    EXPECT_FALSE(entity->IsVisible());
}

}  // namespace
