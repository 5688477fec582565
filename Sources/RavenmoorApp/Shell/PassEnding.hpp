#pragma once

#include <optional>
#include <string>

namespace brimwell {

// A refresh pass has two endings: its snapshot is published, and the events it shows are
// stored. Events read back from the database were stored before the pass saw them, so only
// the publishing is awaited. A first sync hands its events over before storing them, and the
// two endings then come in either order. What the pass leaves as the last error — the storing's
// failure, or none — is settled only by whichever ending comes last: until then an earlier
// pass's failure to store the same events still stands. A pass that fails before publishing
// reports its own failure and never settles here.
class PassEnding {
public:
    // What a pass that has ended both ways leaves as the last error.
    struct Outcome {
        std::optional<std::string> error;
    };

    // A pass over events stored already.
    PassEnding() = default;
    // A pass over events handed over while they are still being stored.
    static PassEnding storingBehind() { return PassEnding(Awaiting::both); }

    // The pass's snapshot is out: its outcome, when the events are stored already.
    std::optional<Outcome> published() {
        switch (awaiting_) {
        case Awaiting::both: awaiting_ = Awaiting::storing; return std::nullopt;
        case Awaiting::publishing: awaiting_ = Awaiting::nothing; return Outcome{storeError_};
        case Awaiting::storing:
        case Awaiting::nothing: return std::nullopt;
        }
        return std::nullopt;
    }

    // Storing the handed-over events has ended, failed with `error` if it did: the pass's
    // outcome, when its snapshot is out already.
    std::optional<Outcome> stored(std::optional<std::string> error) {
        switch (awaiting_) {
        case Awaiting::both:
            awaiting_ = Awaiting::publishing;
            storeError_ = std::move(error);
            return std::nullopt;
        case Awaiting::storing: awaiting_ = Awaiting::nothing; return Outcome{std::move(error)};
        case Awaiting::publishing:
        case Awaiting::nothing: return std::nullopt;
        }
        return std::nullopt;
    }

private:
    enum class Awaiting { publishing, storing, both, nothing };
    explicit PassEnding(Awaiting awaiting) : awaiting_(awaiting) {}

    Awaiting awaiting_ = Awaiting::publishing;
    std::optional<std::string> storeError_; // kept from a storing that ended before the publishing
};

} // namespace brimwell
