#include "UsageModel/JsonDocument.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace brimwell {

namespace {

using nlohmann::json;

// Deeper documents are refused, as common platform decoders do: a few megabytes of "[" would
// otherwise cost gigabytes of nodes. Real status JSON nests four levels.
constexpr std::size_t maxDepth = 512;

// Builds the document like nlohmann's own DOM parser, but remembers why a parse stopped so an
// overflowing number can be told apart from broken syntax.
class DocumentBuilder final : public nlohmann::json_sax<json> {
public:
    explicit DocumentBuilder(json& root) : root_(root) {}

    bool null() override { return put(json(nullptr)); }
    bool boolean(bool value) override { return put(json(value)); }
    bool number_integer(number_integer_t value) override { return put(json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return put(json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return put(json(value)); }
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
        errorId_ = error.id;
        errorEnd_ = position;
        errorToken_ = token;
        return false;
    }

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
        if (stack_.size() >= maxDepth) return false;
        stack_.push_back(insert(std::move(container)));
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    json& root_;
    std::vector<json*> stack_;
    string_t key_;
    int errorId_ = 0;
    std::size_t errorEnd_ = 0;
    std::string errorToken_;
};

constexpr int numberOverflow = 406;
// Each overflowing number costs one more pass over the text; a document full of them is
// not one anybody meant, so give up rather than go quadratic.
constexpr int maxOverflowingNumbers = 8;

} // namespace

std::optional<json> parseJsonDocument(std::string_view text) {
    // nlohmann stops at a NUL byte as if the input ended there; JSON never holds a raw one.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    try {
        std::string patched;
        std::string_view current = text;
        for (int attempt = 0; attempt <= maxOverflowingNumbers; ++attempt) {
            json root;
            DocumentBuilder builder(root);
            if (json::sax_parse(current.begin(), current.end(), &builder)) return std::optional<json>(std::move(root));
            const std::size_t length = builder.errorToken().size();
            if (builder.errorId() != numberOverflow || length < 4 || builder.errorEnd() < length ||
                builder.errorEnd() > current.size())
                return std::nullopt;
            // Overwrite the number in place with null, padded to keep every offset.
            if (patched.empty()) patched.assign(text);
            const std::size_t start = builder.errorEnd() - length;
            if (patched.compare(start, length, builder.errorToken()) != 0) return std::nullopt;
            patched.replace(start, length, "null" + std::string(length - 4, ' '));
            current = patched;
        }
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace brimwell
