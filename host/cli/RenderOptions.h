// The command line of starfilter-render.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "host/HostStandIn.h"
#include "host/cli/EffectParameters.h"

// A bad option value; the message names the option and the problem on one line.
class OptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RenderOptions {
    std::string input;
    std::string output;
    std::string plugin;  // empty: the module beside the executable
    std::optional<standin::PixelDepth> depth;  // empty: from the input file
    EffectValues effect;
    PF_RationalScale pixel_aspect{1, 1};
    PF_RationalScale downsample{1, 1};
    A_long offset_x = 0, offset_y = 0;
};

struct CommandLine {
    enum class Outcome { kRun, kHelp, kError } outcome = Outcome::kError;
    RenderOptions options;
    std::string text;  // the help for kHelp, the one-line problem for kError
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// Numbers as every option reads them: decimal only, no spaces, an optional sign; a real may have
// a fraction and an exponent. False for anything else. A number beyond the type's reach still
// reads, saturated or rounded to zero, so that the option's range check can name it.
bool ReadInteger(const std::string& text, long long* value);
bool ReadReal(const std::string& text, double* value);

// Value parsers, each throwing OptionError naming `option`.
int ParseStarType(const std::string& option, const std::string& text);  // 1..12 or a name
int ParseAlphaMode(const std::string& option, const std::string& text);
double ParseSlider(const SliderSpec& slider, const std::string& text);
PF_Pixel ParseColor(const std::string& option, const std::string& text);  // R,G,B, alpha 255
// NUM/DEN, both positive, in lowest terms; `at_most_one` also asks NUM <= DEN.
PF_RationalScale ParseRatio(const std::string& option, const std::string& text, bool at_most_one);
std::pair<A_long, A_long> ParseOffset(const std::string& option, const std::string& text);
standin::PixelDepth ParseDepth(const std::string& option, const std::string& text);
