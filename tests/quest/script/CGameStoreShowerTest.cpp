#include "quest/script/CGameStoreShower.h"

#include "quest/script/CGameDataStore.h"
#include "tests/quest/script/DebugFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::Utils::aKeyVal_MCBoxItem;

vorn::aVariant Int(const int32_t value)
{
    vorn::aVariant v;
    v.SetInt(value);
    return v;
}
vorn::aVariant Text(const std::string& value)
{
    vorn::aVariant v;
    v.SetString(value);
    return v;
}
vorn::aVariant Bool(const bool value)
{
    vorn::aVariant v;
    v.SetBool(value);
    return v;
}

class CGameStoreShowerTest : public DebugTest
{
protected:
    // "key=value" per row, "*" after a highlighted one.
    static std::vector<std::string> Rows(CGameStoreShower& shower)
    {
        std::vector<std::string> out;
        vorn::Utils::aMCBox& box = shower.GetBox();
        for (uint32_t i = 0; i < box.GetItemCount(); ++i)
        {
            auto* const row = static_cast<aKeyVal_MCBoxItem*>(box.GetItem(i));
            const vorn::aTextStyle& own = row->GetTextBlock().GetStyle();
            const bool lit = (own.overrides & vorn::aTextStyle::OVERRIDE_COLOR) != 0 &&
                             own.color.argb == 0xFF30E3E5u;
            out.push_back(row->GetId() + "=" + vorn::WStringToString(row->GetValue()) + (lit ? "*" : ""));
        }
        return out;
    }
    // Removal as the viewer understands it: event 1 with the key.
    static void SendRemoved(CGameDataStore& from, const std::string& key)
    {
        CGameDataStoreEvent removed{key, vorn::aVariant()};
        from.SendEvent(CGameStoreShower::EVENT_KeyRemoved, &removed);
    }

    CGameDataStore store;
};

TEST_F(CGameStoreShowerTest, ListsTheStoreInKeyOrderAndHighlightsChanges)
{
    store.SetValue("zeta", Int(3));
    store.SetValue("alpha", Text("open"));
    store.SetValue("flag", Bool(true));
    LoadFont();
    CGameStoreShower shower;
    shower.SetStore(&store, "cstore");
    // Hidden, it makes no rows; once shown, they follow the store shown or not.
    EXPECT_TRUE(Rows(shower).empty());
    store.SetValue("zeta", Int(2));
    store.SetValue("zeta", Int(3));
    EXPECT_TRUE(Rows(shower).empty());
    shower.Show();
    shower.Hide();
    EXPECT_EQ(Rows(shower), (std::vector<std::string>{"alpha=open", "flag=1", "zeta=3"}));
    auto* const first = static_cast<aKeyVal_MCBoxItem*>(shower.GetBox().GetItem(0));
    EXPECT_EQ(first->GetTextBlock().GetText(), L"alpha:  ");

    // A value changed twice within the second keeps one highlighted row.
    store.SetValue("flag", Bool(false));
    store.SetValue("flag", Bool(true));
    EXPECT_EQ(Rows(shower), (std::vector<std::string>{"alpha=open", "flag=1*", "zeta=3"}));
    EXPECT_EQ(shower.GetHighlighted().size(), 1u);
    // A new key is added at the end, lit too.
    store.SetValue("beta", Int(-7));
    EXPECT_EQ(Rows(shower), (std::vector<std::string>{"alpha=open", "flag=1*", "zeta=3", "beta=-7*"}));

    // Time runs only while the viewer is shown; the highlight lasts until the
    // first change after it ran out.
    shower.Update(2.0f, true);
    store.SetValue("zeta", Int(4));
    EXPECT_EQ(Rows(shower), (std::vector<std::string>{"alpha=open", "flag=1*", "zeta=4*", "beta=-7*"}));
    shower.Show();
    shower.Update(0.5f, true);
    store.SetValue("alpha", Text("shut"));
    EXPECT_EQ(Rows(shower), (std::vector<std::string>{"alpha=shut*", "flag=1*", "zeta=4*", "beta=-7*"}));
    shower.Update(1.0f, true);
    EXPECT_EQ(Rows(shower).front(), "alpha=shut*") << "still lit until the next change";
    store.SetValue("zeta", Int(5));
    EXPECT_EQ(Rows(shower), (std::vector<std::string>{"alpha=shut", "flag=1", "zeta=5*", "beta=-7"}));
    EXPECT_EQ(shower.GetHighlighted().size(), 1u);

    // A key removed while lit leaves no stale highlight; an unknown one changes nothing.
    SendRemoved(store, "zeta");
    EXPECT_EQ(Rows(shower), (std::vector<std::string>{"alpha=shut", "flag=1", "beta=-7"}));
    EXPECT_TRUE(shower.GetHighlighted().empty());
    SendRemoved(store, "nothing");
    store.SendEvent(7, nullptr);
    EXPECT_EQ(Rows(shower).size(), 3u);
}

TEST_F(CGameStoreShowerTest, FollowsOnlyTheLastStoreItWasGiven)
{
    CGameDataStore other;
    other.SetValue("x", Int(1));
    CGameStoreShower shower;
    shower.SetStore(&store, "cstore");
    shower.SetStore(&other, "cstore");
    shower.Show();
    EXPECT_EQ(Rows(shower), std::vector<std::string>{"x=1"});
    store.SetValue("y", Int(2));
    EXPECT_EQ(Rows(shower), std::vector<std::string>{"x=1"}) << "the first store is no longer heard";
    EXPECT_EQ(store.GetListeners().GetSize(), 0u);

    // A store that goes first: giving another one later touches nothing of it.
    {
        auto gone = std::make_unique<CGameDataStore>();
        shower.SetStore(gone.get(), "cstore");
    }
    shower.SetStore(&store, "cstore");
    EXPECT_EQ(Rows(shower), std::vector<std::string>{"y=2"});
    shower.SetStore(nullptr, "cstore");
    EXPECT_TRUE(Rows(shower).empty());
}

TEST_F(CGameStoreShowerTest, DrawsTheBoxWhileShown)
{
    store.SetValue("key", Int(12));
    // Without a system font nothing is drawn.
    CGameStoreShower fontless;
    fontless.SetStore(&store, "cstore");
    fontless.Show();
    fontless.Update(0.1f, true);
    EXPECT_TRUE(Drawn([&] { fontless.Draw(); }).empty());

    LoadFont();
    CGameStoreShower shower;
    shower.SetStore(&store, "cstore");
    shower.Update(0.1f, true);
    EXPECT_TRUE(Drawn([&] { shower.Draw(); }).empty());
    shower.Show();
    shower.Update(0.1f, true);
    const std::vector<std::string> drawn = Drawn([&] { shower.Draw(); });
    ASSERT_FALSE(drawn.empty());
    EXPECT_NE(drawn.front().find(" 80006A0A"), std::string::npos) << "the background first: " << drawn.front();
    EXPECT_GT(Count(drawn, "glyph"), 0u);
    // Centred vertically in its 650-pixel area, at the left of the screen.
    const vorn::Rect rect = shower.GetRect();
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.y, (650 - rect.h) / 2);
}

} // namespace
} // namespace qe::test
