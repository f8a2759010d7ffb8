// A callback that replaces or clears itself while it runs: the running one lives until it returns,
// and the new one is called from the next call on.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "tests/scene/CallbackKinds.h"
#include "tests/scene/EventTestSupport.h"

namespace ember::test {
namespace {

enum class Change { REPLACE, CLEAR };

struct ReplacementCase {
    const CallbackKind* kind;
    Change change;
};

class CallbackReplacementTest : public DispatcherFixture,
                                public testing::WithParamInterface<ReplacementCase> {
protected:
    void SetUp() override {
        DispatcherFixture::SetUp();
        stage = std::make_unique<CallbackStage>();
    }
    void TearDown() override {
        stage.reset();
        DispatcherFixture::TearDown();
    }

    std::unique_ptr<CallbackStage> stage;
};

TEST_P(CallbackReplacementTest, TheRunningCallbackLivesUntilItReturnsAndTheNewOneRunsNext) {
    const CallbackKind& kind = *GetParam().kind;
    const Change change = GetParam().change;
    int firstCalls = 0;
    int nextCalls = 0;
    std::string readAfterChange;
    // Long enough that the callback's state lives on the heap, where a freed callback is caught.
    const std::string state = "state of the first callback, read after it changed itself";
    kind.set(*stage, [&, state] {
        ++firstCalls;
        if (change == Change::REPLACE) {
            kind.set(*stage, [&] { ++nextCalls; });
        } else {
            kind.clear(*stage);
        }
        readAfterChange = state;
    });

    kind.fire(*stage);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(nextCalls, 0);
    EXPECT_EQ(readAfterChange, state);

    kind.fire(*stage);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(nextCalls, change == Change::REPLACE ? 1 : 0);
}

std::string caseName(const ReplacementCase& c) {
    return c.kind->name + (c.change == Change::REPLACE ? "Replaced" : "Cleared");
}

void PrintTo(const ReplacementCase& c, std::ostream* out) {
    *out << caseName(c);
}

std::vector<ReplacementCase> replacementCases() {
    std::vector<ReplacementCase> cases;
    for (const CallbackKind& kind : callbackKinds()) {
        cases.push_back({&kind, Change::REPLACE});
        cases.push_back({&kind, Change::CLEAR});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, CallbackReplacementTest, testing::ValuesIn(replacementCases()),
                         [](const testing::TestParamInfo<ReplacementCase>& info) {
                             return caseName(info.param);
                         });

}  // namespace
}  // namespace ember::test
