#include "UsageGauge/CodeSigner.hpp"

namespace brimwell {

namespace {

// Linux runs unsigned programs, so a copy is good as it is.
class UnsignedPlatform final : public CodeSigner {
public:
    bool verifies(const std::filesystem::path&) const override { return true; }
    void signAdHoc(const std::filesystem::path&) const override {}
};

} // namespace

std::shared_ptr<const CodeSigner> CodeSigner::platformDefault() {
    static const auto signer = std::make_shared<const UnsignedPlatform>();
    return signer;
}

} // namespace brimwell
