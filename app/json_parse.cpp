#include "app/json_parse.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tressor {

namespace {

using nlohmann::json;

// Builds the document from the parser's events. Each open container is a frame; a value is
// put into the innermost one (an array's next element, or the slot of the object's last key).
// A handler that answers false stops the parser at once: nothing more is read or built.
class DocumentBuilder : public nlohmann::json_sax<json> {
 public:
  bool null() override { return Put(json(nullptr)); }
  bool boolean(bool b) override { return Put(json(b)); }
  bool number_integer(number_integer_t x) override { return Put(json(x)); }
  bool number_unsigned(number_unsigned_t x) override { return Put(json(x)); }
  bool number_float(number_float_t x, const string_t&) override { return Put(json(x)); }
  bool string(string_t& s) override { return Put(json(std::move(s))); }
  bool binary(binary_t& b) override { return Put(json::binary(std::move(b))); }

  bool start_object(std::size_t) override { return Open(json::value_t::object); }
  bool start_array(std::size_t) override { return Open(json::value_t::array); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }

  bool key(string_t& k) override {
    Frame& f = open_.back();
    auto [it, fresh] = f.container->get_ref<json::object_t&>().try_emplace(std::move(k));
    // try_emplace leaves `k` as it was when the key is there already.
    if (!fresh) return Refuse(Pointer(open_.size() - 1) + "/" + JsonPointerStep(k), "the key \"" + k + "\" appears twice in one object");
    f.key = &it->first;
    f.slot = &it->second;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    const std::string what = e.what();
    if (const auto* syntax = dynamic_cast<const json::parse_error*>(&e)) {
      const size_t colon = what.rfind(": ");
      return Refuse("byte " + std::to_string(syntax->byte),
                    "not valid JSON: " + (colon == std::string::npos ? what : what.substr(colon + 2)));
    }
    // A number beyond double range: named by where the parser stands.
    const size_t bracket = what.find("] ");
    return Refuse(Pointer(open_.size()), bracket == std::string::npos ? what : what.substr(bracket + 2));
  }

  // The document, or the fault that stopped the parser.
  json Take(bool parsed) {
    if (fault_) throw *fault_;
    if (!parsed) throw JsonError("/", "not valid JSON");
    return std::move(root_);
  }

 private:
  struct Frame {
    json* container;
    const std::string* key = nullptr;  // an object's last key
    json* slot = nullptr;              // and its value
  };

  json* Place(json&& v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Frame& f = open_.back();
    if (f.container->is_array()) {
      auto& elements = f.container->get_ref<json::array_t&>();
      elements.push_back(std::move(v));
      return &elements.back();
    }
    *f.slot = std::move(v);
    return f.slot;
  }

  bool Put(json&& v) {
    Place(std::move(v));
    return true;
  }

  bool Open(json::value_t type) {
    if (open_.size() >= static_cast<size_t>(kMaxJsonDepth))
      return Refuse("/", "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    // The open container is the last element of its parent, or its parent's last slot:
    // nothing is added to the parent while it is open, so the pointer stays valid.
    json* placed = Place(json(type));
    // Most lists of an input are points: room for three elements spares them two
    // reallocations each (and the allocator the small blocks they would free).
    if (type == json::value_t::array) placed->get_ref<json::array_t&>().reserve(3);
    open_.push_back(Frame{placed});
    return true;
  }

  bool Close() {
    open_.pop_back();
    return true;
  }

  // The JSON pointer of where the parser stands within the outermost `frames` open
  // containers: in an array, the element being read (the last one when it is itself open).
  std::string Pointer(size_t frames) const {
    std::string at;
    for (size_t i = 0; i < frames; ++i) {
      const Frame& f = open_[i];
      if (f.container->is_array()) {
        const size_t n = f.container->size();
        at += "/" + std::to_string(i + 1 < open_.size() ? n - 1 : n);
      } else if (f.key != nullptr) {
        at += "/" + JsonPointerStep(*f.key);
      }
    }
    return at;
  }

  bool Refuse(const std::string& where, const std::string& what) {
    fault_.emplace(where.empty() ? "/" : where, what);
    return false;
  }

  json root_;
  std::vector<Frame> open_;
  std::optional<JsonError> fault_;
};

}  // namespace

json ParseJson(std::string_view text) {
  DocumentBuilder builder;
  const bool parsed = json::sax_parse(text.begin(), text.end(), &builder);
  return builder.Take(parsed);
}

std::string JsonPointerStep(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

}  // namespace tressor
