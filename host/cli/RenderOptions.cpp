/*
 * Turns the command line into RenderOptions. CLI11 gathers every option as raw text, and after
 * parsing, each option that was given is read by a strict parser here; a bad value throws
 * OptionError. ParseCommandLine catches that, CLI11's own errors and its help request, and fills a
 * CommandLine's outcome and text. Numbers must pass a decimal-shape check before strtoll or strtod
 * reads them, and names are compared after Normalised, so case and spaces do not matter.
 */
#include "host/cli/RenderOptions.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <sstream>
#include <vector>

namespace {

// Lowers ASCII letters and turns spaces into hyphens, and it is applied to both the user's text
// and the table's names: "A b" and "a-B" both become "a-b".
std::string Normalised(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out += c == ' ' ? '-' : c;
    }
    return out;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Default stream formatting with six significant digits, so a range reads "0 to 100" or "0.5",
// without trailing zeros.
std::string Number(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// Advances past ASCII digits and says whether it passed at least one; the terminating '\0' stops
// it.
bool SkipDigits(const char*& p) {
    const char* const start = p;
    while (*p >= '0' && *p <= '9') ++p;
    return p != start;
}

void SkipSign(const char*& p) {
    if (*p == '+' || *p == '-') ++p;
}

// [+-]digits
bool IsDecimalInteger(const std::string& text) {
    const char* p = text.c_str();
    SkipSign(p);
    return SkipDigits(p) && *p == '\0';
}

// [+-]digits[.digits][e[+-]digits], the whole or the fractional digits may be left out
bool IsDecimalReal(const std::string& text) {
    const char* p = text.c_str();
    SkipSign(p);
    const bool whole = SkipDigits(p);
    // The '.' is skipped only when present, so "5." and ".5" both pass, while "." alone and ""
    // fail on the next line.
    const bool fraction = *p == '.' && SkipDigits(++p);
    if (!whole && !fraction) return false;
    // An exponent needs at least one digit: "1e" and "1e+" fail, and "1e-3" passes.
    if (*p == 'e' || *p == 'E') {
        SkipSign(++p);
        if (!SkipDigits(p)) return false;
    }
    return *p == '\0';
}

}  // namespace

// strtoll and strtod take more than decimals (spaces, hexadecimal, "inf"), so the text is
// checked first; their results at the ends of the range are then the right ones to check.
bool ReadInteger(const std::string& text, long long* value) {
    if (!IsDecimalInteger(text)) return false;
    *value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

bool ReadReal(const std::string& text, double* value) {
    if (!IsDecimalReal(text)) return false;
    *value = std::strtod(text.c_str(), nullptr);
    return true;
}

namespace {

// Always returns at least one part. "" gives one empty part, "1,,2" gives three with an empty
// middle, and a trailing separator gives an empty last part; once find fails, substr takes the
// rest.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

std::string RangeText(const SliderSpec& s) {
    std::string text = Number(s.min) + " to " + Number(s.max);
    if (*s.unit) text += std::string(" ") + s.unit;
    return text;
}

// Reads "1 name, 2 name, …", numbered from 1 as --type accepts them.
std::string StarTypeList() {
    std::string list;
    for (std::size_t i = 0; i < kStarTypes.size(); ++i)
        list += (i ? ", " : "") + std::to_string(i + 1) + " " + Normalised(kStarTypes[i]);
    return list;
}

}  // namespace

int ParseStarType(const std::string& option, const std::string& text) {
    long long number = 0;
    // Decimal text is always taken as a number and never matched against the names; "+3" reads as
    // 3.
    if (ReadInteger(text, &number)) {
        if (number >= 1 && number <= static_cast<long long>(kStarTypes.size()))
            return static_cast<int>(number);
        throw OptionError(option + ": " + text + " is outside 1 to 12");
    }
    const std::string wanted = Normalised(text);
    // The index found is returned 1-based, the same numbering as the integer form.
    for (std::size_t i = 0; i < kStarTypes.size(); ++i)
        if (wanted == Normalised(kStarTypes[i])) return static_cast<int>(i + 1);
    throw OptionError(option + ": unknown star type " + Quoted(text) +
                      " (1 to 12, or a name such as hollywood-star)");
}

int ParseAlphaMode(const std::string& option, const std::string& text) {
    const std::string wanted = Normalised(text);
    // Digits survive Normalised, so "1" and "2" match as typed; "opaqe" is accepted as the
    // effect's own spelling, which the help shows.
    if (wanted == "opaque" || wanted == "opaqe" || wanted == "1") return 1;
    if (wanted == "original" || wanted == "2") return 2;
    throw OptionError(option + ": unknown alpha mode " + Quoted(text) +
                      " (opaque or original)");
}

double ParseSlider(const SliderSpec& slider, const std::string& text) {
    double value = 0;
    // The range is inclusive. Text like "1e999" reads as infinity, so it fails the range check
    // rather than the number check.
    if (!ReadReal(text, &value))
        throw OptionError(std::string(slider.flag) + ": " + Quoted(text) + " is not a number");
    if (value < slider.min || value > slider.max)
        throw OptionError(std::string(slider.flag) + ": " + text + " is outside " +
                          RangeText(slider));
    return value;
}

PF_Pixel ParseColor(const std::string& option, const std::string& text) {
    const auto parts = Split(text, ',');
    long long rgb[3] = {0, 0, 0};
    if (parts.size() != 3)
        throw OptionError(option + ": " + Quoted(text) + " is not R,G,B");
    for (int c = 0; c < 3; ++c) {
        // Each part must be a strict integer, so "255, 128, 0" with spaces is refused.
        if (!ReadInteger(parts[c], &rgb[c]))
            throw OptionError(option + ": " + Quoted(text) + " is not R,G,B");
        if (rgb[c] < 0 || rgb[c] > 255)
            throw OptionError(option + ": " + parts[c] + " is outside 0 to 255");
    }
    // PF_Pixel holds alpha first: "255,128,0" gives alpha 255, red 255, green 128, blue 0.
    return PF_Pixel{255, static_cast<A_u_char>(rgb[0]), static_cast<A_u_char>(rgb[1]),
                    static_cast<A_u_char>(rgb[2])};
}

PF_RationalScale ParseRatio(const std::string& option, const std::string& text,
                            bool at_most_one) {
    const auto parts = Split(text, '/');
    long long num = 0, den = 0;
    if (parts.size() != 2 || !ReadInteger(parts[0], &num) || !ReadInteger(parts[1], &den))
        throw OptionError(option + ": " + Quoted(text) + " is not NUM/DEN");
    // Both terms must be at least 1 before the reduction below.
    if (num < 1 || den < 1)
        throw OptionError(option + ": " + text + " needs a positive NUM and DEN");
    if (at_most_one && num > den)
        throw OptionError(option + ": " + text + " is above 1/1");
    // The host hands the ratio on in lowest terms: the effect multiplies sizes by NUM in 32 bits.
    const long long common = std::gcd(num, den);
    // Reduction comes before the 32-bit check, so "4/8" gives 1/2, and "4294967296/4294967296"
    // reduces to 1/1 and passes.
    num /= common;
    den /= common;
    if (num > INT32_MAX || den > INT32_MAX)
        throw OptionError(option + ": " + text + " needs NUM and DEN within 32 bits");
    return PF_RationalScale{static_cast<A_long>(num), static_cast<A_u_long>(den)};
}

std::pair<A_long, A_long> ParseOffset(const std::string& option, const std::string& text) {
    const auto parts = Split(text, ',');
    long long x = 0, y = 0;
    if (parts.size() != 2 || !ReadInteger(parts[0], &x) || !ReadInteger(parts[1], &y))
        throw OptionError(option + ": " + Quoted(text) + " is not X,Y");
    // Out-of-range text still reads, saturated, so it reaches this check and gets the range
    // message instead of the X,Y one.
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
        throw OptionError(option + ": " + text + " is outside the 32-bit range");
    return {static_cast<A_long>(x), static_cast<A_long>(y)};
}

standin::PixelDepth ParseDepth(const std::string& option, const std::string& text) {
    // Only the exact text is accepted, with no sign, spaces or normalisation; 32 selects float.
    if (text == "8") return standin::PixelDepth::k8;
    if (text == "16") return standin::PixelDepth::k16;
    if (text == "32") return standin::PixelDepth::kFloat;
    throw OptionError(option + ": " + Quoted(text) + " is not 8, 16 or 32");
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CLI::App app{"Renders one frame through the Orvand Star Filter effect.", "starfilter-render"};
    RenderOptions options;
    app.add_option("INPUT", options.input, "Input image: .png (8 or 16 bits) or .exr")
        ->required();
    app.add_option("OUTPUT", options.output, "Output image: .png or .exr")->required();

    // Values are kept as text so that the parsers here, not CLI11's conversions, decide what is
    // accepted and how errors are worded.
    std::string depth, type, alpha, color, aspect, downsample, offset;
    // sliders[i] holds the text given for kSliders[i].
    std::array<std::string, kSliders.size()> sliders;
    app.add_option("--depth", depth,
                   "Pixel format the effect renders in: 8, 16 or 32 (default from the input: "
                   "8-bit PNG 8, 16-bit PNG 16, EXR 32)")
        ->type_name("8|16|32");
    app.add_option("--type", type,
                   "Type: 1 to 12 or the name (default 2, 4-pointed-star): " + StarTypeList())
        ->type_name("TYPE");
    for (std::size_t i = 0; i < kSliders.size(); ++i) {
        const SliderSpec& s = kSliders[i];
        app.add_option(s.flag, sliders[i],
                       std::string(s.name) + ": " + RangeText(s) + " (default " +
                           Number(s.dephault) + ")")
            ->type_name("NUMBER");
    }
    app.add_option("--color-filter", color,
                   "Color Filter: red, green, blue, each 0 to 255 (default 255,255,255)")
        ->type_name("R,G,B");
    app.add_option("--alpha", alpha,
                   "Alpha: opaque (the effect's \"Opaqe\") or original (default opaque)")
        ->type_name("MODE");
    app.add_option("--pixel-aspect", aspect, "Pixel aspect ratio of the layer (default 1/1)")
        ->type_name("NUM/DEN");
    app.add_option("--downsample", downsample,
                   "Downsampling of the layer in both directions, at most 1/1 (default 1/1)")
        ->type_name("NUM/DEN");
    app.add_option("--offset", offset,
                   "Where the host places the input within the output (default 0,0)")
        ->type_name("X,Y");
    app.add_option("--plugin", options.plugin,
                   "The effect module (default: ZuravoVadev.so beside this program)")
        ->type_name("PATH");

    CommandLine result;
    try {
        app.parse(argc, argv);
        // Each option is parsed only when given, and RenderOptions keeps its defaults otherwise.
        // Because the first throw ends parsing, this order decides which of several bad values is
        // reported.
        if (app.count("--depth")) options.depth = ParseDepth("--depth", depth);
        if (app.count("--type")) options.effect.type = ParseStarType("--type", type);
        for (std::size_t i = 0; i < kSliders.size(); ++i)
            if (app.count(kSliders[i].flag))
                options.effect.sliders[i] = ParseSlider(kSliders[i], sliders[i]);
        if (app.count("--color-filter"))
            options.effect.color_filter = ParseColor("--color-filter", color);
        if (app.count("--alpha")) options.effect.alpha = ParseAlphaMode("--alpha", alpha);
        if (app.count("--pixel-aspect"))
            options.pixel_aspect = ParseRatio("--pixel-aspect", aspect, false);
        if (app.count("--downsample"))
            options.downsample = ParseRatio("--downsample", downsample, true);
        if (app.count("--offset")) {
            const auto xy = ParseOffset("--offset", offset);
            options.offset_x = xy.first;
            options.offset_y = xy.second;
        }
        // Options are copied out only after every value has parsed.
        result.outcome = CommandLine::Outcome::kRun;
        result.options = options;
    } catch (const CLI::CallForHelp&) {
        result.outcome = CommandLine::Outcome::kHelp;
        result.text = app.help();
    } catch (const CLI::ParseError& e) {
        // Both kinds of failure leave the outcome at its kError default, with the one-line message
        // as the text.
        result.text = e.what();
    } catch (const OptionError& e) {
        result.text = e.what();
    }
    return result;
}
