#include "UsageModel/JsonDocument.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace brimwell {

namespace {

using nlohmann::json;

// Deeper documents are refused, as common platform decoders do: a few megabytes of "[" would
// otherwise cost gigabytes of nodes. Real status JSON nests four levels.
constexpr std::size_t maxDepth = 512;

enum class Numbers { overflowAsNull, exact };

// A JSON number's value as a sign, its significant digits and a power of ten, so that two
// spellings of one number compare equal ("1E2" and "100.0"). Exponents saturate far beyond
// any double's.
struct Decimal {
    bool negative = false;
    std::string digits; // no leading or trailing zeros; empty for zero
    long long exponent = 0;
    bool operator==(const Decimal&) const = default;
};

Decimal decimalOf(std::string_view text) {
    Decimal d;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        d.negative = true;
        ++i;
    }
    long long fractionDigits = 0;
    bool inFraction = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            inFraction = true;
            continue;
        }
        d.digits += text[i];
        if (inFraction) ++fractionDigits;
    }
    long long exponent = 0;
    if (i < text.size()) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        for (; i < text.size(); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000LL);
        if (negativeExponent) exponent = -exponent;
    }
    d.exponent = exponent - fractionDigits;
    const auto first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) return Decimal{}; // zero, whatever its sign
    d.digits.erase(0, first);
    const auto last = d.digits.find_last_not_of('0');
    d.exponent += static_cast<long long>(d.digits.size() - 1 - last);
    d.digits.erase(last + 1);
    return d;
}

// Whether writing the double back gives the number the text spelled, not a rounded one.
bool writesBackAs(double value, const std::string& text) {
    return std::isfinite(value) && decimalOf(json(value).dump()) == decimalOf(text);
}

// Builds the document like nlohmann's own DOM parser, but remembers why a parse stopped so an
// overflowing number can be told apart from broken syntax.
class DocumentBuilder final : public nlohmann::json_sax<json> {
public:
    DocumentBuilder(json& root, Numbers numbers) : root_(root), numbers_(numbers) {}

    bool null() override { return put(json(nullptr)); }
    bool boolean(bool value) override { return put(json(value)); }
    bool number_integer(number_integer_t value) override { return put(json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return put(json(value)); }
    bool number_float(number_float_t value, const string_t& text) override {
        if (numbers_ == Numbers::exact && !writesBackAs(value, text)) {
            refusal_ = "the number " + text + " would not be written back as written";
            return false;
        }
        return put(json(value));
    }
    bool string(string_t& value) override { return put(json(std::move(value))); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool key(string_t& key) override {
        key_ = std::move(key);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) override {
        refusal_ = error.what();
        errorId_ = error.id;
        errorEnd_ = position;
        errorToken_ = token;
        return false;
    }

    // Why the parse stopped, in words; empty when it did not.
    const std::string& refusal() const { return refusal_; }
    int errorId() const { return errorId_; }
    std::size_t errorEnd() const { return errorEnd_; }
    const std::string& errorToken() const { return errorToken_; }

private:
    json* insert(json&& value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        json& slot = parent[key_];
        slot = std::move(value);
        return &slot;
    }
    bool put(json&& value) {
        insert(std::move(value));
        return true;
    }
    bool open(json&& container) {
        if (stack_.size() >= maxDepth) {
            refusal_ = "nested deeper than " + std::to_string(maxDepth) + " levels";
            return false;
        }
        stack_.push_back(insert(std::move(container)));
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    json& root_;
    Numbers numbers_;
    std::vector<json*> stack_;
    std::string refusal_;
    string_t key_;
    int errorId_ = 0;
    std::size_t errorEnd_ = 0;
    std::string errorToken_;
};

constexpr int numberOverflow = 406;
// Each overflowing number costs one more pass over the text; a document full of them is
// not one anybody meant, so give up rather than go quadratic.
constexpr int maxOverflowingNumbers = 8;

std::optional<json> parse(std::string_view text, Numbers numbers, std::string* refusal) {
    // nlohmann stops at a NUL byte as if the input ended there; JSON never holds a raw one.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        if (refusal) *refusal = "a NUL byte at offset " + std::to_string(nul);
        return std::nullopt;
    }
    try {
        std::string patched;
        std::string_view current = text;
        for (int attempt = 0; attempt <= maxOverflowingNumbers; ++attempt) {
            json root;
            DocumentBuilder builder(root, numbers);
            if (json::sax_parse(current.begin(), current.end(), &builder)) return std::optional<json>(std::move(root));
            if (refusal) *refusal = builder.refusal();
            const std::size_t length = builder.errorToken().size();
            if (numbers == Numbers::exact || builder.errorId() != numberOverflow || length < 4 ||
                builder.errorEnd() < length || builder.errorEnd() > current.size())
                return std::nullopt;
            // Overwrite the number in place with null, padded to keep every offset.
            if (patched.empty()) patched.assign(text);
            const std::size_t start = builder.errorEnd() - length;
            if (patched.compare(start, length, builder.errorToken()) != 0) return std::nullopt;
            patched.replace(start, length, "null" + std::string(length - 4, ' '));
            current = patched;
        }
    } catch (const std::exception& error) {
        if (refusal) *refusal = error.what();
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

std::optional<json> parseJsonDocument(std::string_view text) { return parse(text, Numbers::overflowAsNull, nullptr); }

std::optional<json> parseJsonDocumentExactly(std::string_view text, std::string* refusal) {
    return parse(text, Numbers::exact, refusal);
}

} // namespace brimwell
