#pragma once

#include <filesystem>
#include <memory>

namespace brimwell {

// Code signing of the installed helper copy. Where the platform refuses to run unsigned
// programs, the installer signs an unverifiable copy ad hoc; elsewhere there is nothing to do.
class CodeSigner {
public:
    virtual ~CodeSigner() = default;

    // True when the program at `path` carries a valid signature or the platform needs none.
    // Never throws.
    virtual bool verifies(const std::filesystem::path& path) const = 0;
    // Signs the program at `path` ad hoc. Failure is not reported: signing never makes an
    // installation fail. Never throws.
    virtual void signAdHoc(const std::filesystem::path& path) const = 0;

    // This platform's signer. On Linux it accepts every program and signs nothing.
    static std::shared_ptr<const CodeSigner> platformDefault();
};

} // namespace brimwell
