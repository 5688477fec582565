#include "RavenmoorApp/Shell/PassEnding.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace brimwell {
namespace {

// One ending as it comes: the snapshot published, or the storing ended (failed when `error`).
struct Step {
    bool publish;
    std::optional<std::string> error;
    // What the pass settles as its last error at this step; none: not settled yet.
    std::optional<std::optional<std::string>> settles;
};

Step publish(std::optional<std::optional<std::string>> settles) { return {true, std::nullopt, settles}; }
Step store(std::optional<std::string> error, std::optional<std::optional<std::string>> settles) {
    return {false, std::move(error), settles};
}

TEST(PassEnding, SettlesTheStoringsErrorAtWhicheverEndingComesLast) {
    const std::optional<std::string> none;
    const std::string failed = "integer overflow";
    const std::optional<std::optional<std::string>> pending;
    struct Case {
        const char* name;
        bool handedOver;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"stored before the pass", false, {publish(none)}},
        {"stored, then published", true, {store(none, pending), publish(none)}},
        {"failed to store, then published", true, {store(failed, pending), publish(failed)}},
        {"published, then stored", true, {publish(pending), store(none, none)}},
        {"published, then failed to store", true, {publish(pending), store(failed, failed)}},
        // A pass that failed never publishes: its storing settles nothing.
        {"failed to store, never published", true, {store(failed, pending)}},
        {"stored, never published", true, {store(none, pending)}},
    };
    for (const auto& c : cases) {
        PassEnding ending = c.handedOver ? PassEnding::storingBehind() : PassEnding();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const auto& step = c.steps[i];
            const auto outcome = step.publish ? ending.published() : ending.stored(step.error);
            const std::optional<std::optional<std::string>> settled =
                outcome ? std::optional<std::optional<std::string>>(outcome->error) : std::nullopt;
            EXPECT_EQ(settled, step.settles) << c.name << ", step " << i;
        }
    }
}

} // namespace
} // namespace brimwell
