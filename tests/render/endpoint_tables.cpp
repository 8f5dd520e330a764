// Prints the star end points of kernel_test.cpp from the written rules of the star geometry alone,
// sharing no code with the renderer; given kernel_test.cpp, checks that every list it prints is there.
//   c++ -std=c++17 -O2 -ffp-contract=off tests/render/endpoint_tables.cpp -o endpoint_tables && ./endpoint_tables tests/render/kernel_test.cpp
// Every step keeps the precision the rules give it: a0 and the running angle sums in single
// precision, fmod by 3.14f widened to double, sine and cosine in double, the end point rounded to
// single precision before 0.5f is taken off and ceilf makes it whole.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The line angles of types 9 to 12, each line drawn as two rays.
const std::vector<float> kLines[] = {
    {0.255f, 0.1f, 0.435f, 1.6800001f, 1.8900001f, 1.72f, 2.02f},  // 9 Hollywood
    {1.51f, 0.02f, 0.87f, 1.85f, 0.64f, 1.24f, 0.99f},              // 10 Hyper
    {0.0f, 1.57f, 0.88500005f, 0.685f, 2.455f, 2.255f},             // 11 North
    {0.3488889f, 0.87222224f, 1.57f, 2.9655554f},                   // 12 Vector
};

struct Star { int type; float angle, aspect; int m; };

// Both tables of kernel_test.cpp, in their order.
const Star kStars[] = {
    {1, 0, 1, 1000},    {1, 180, 1, 1000},    {1, 0, 2, 1000},     {1, 0, 1, 1},        {2, 0, 1, 1000},
    {2, 23, 1, 1000},   {12, 0, 1, 1000},     {11, 0, 1, 500},     {9, 90, 1, 1000},    {3, 5.5f, 1, 1000},
    {4, 49.1f, 1, 1000}, {5, 0, 1, 1000},     {6, 34.1f, 1, 1000}, {7, 69.9f, 1, 1000}, {8, 13, 1, 1000},
    {9, 17.8f, 1, 1000}, {9, 178, 1, 1000},   {10, 130.1f, 1, 1000}, {10, 130.5f, 1, 1000},
    {11, 111.6f, 1, 720}, {11, 141, 1, 1080}, {10, 37, 1.5f, 20},  {1, 0, 1, 4},        {11, 0, 1, 6},
};

// ceilf(v - 0.5f) of v, the product in single precision; a v that lies exactly on a half (it goes
// toward minus infinity) is noted.
int Nearest(double product, const char* axis, std::size_t ray, std::string& notes) {
    const float v = static_cast<float>(product);
    if (v - std::floor(v) == 0.5f) {
        char note[64];
        std::snprintf(note, sizeof note, " ray %zu's %s is exactly %.1f;", ray, axis, v);
        notes += note;
    }
    return static_cast<int>(std::ceil(v - 0.5f));
}

std::string EndPoints(const Star& star) {
    const double L = static_cast<double>(static_cast<float>(star.m));
    const float a0 = (star.angle / 180.0f) * 3.14f;
    std::vector<float> thetas;
    if (star.type >= 1 && star.type <= 8) {
        const int rays = 2 * star.type;
        const float step = 6.28f / static_cast<float>(rays);
        float theta = a0;
        for (int i = 0; i < rays; ++i, theta += step) thetas.push_back(theta);
    } else if (star.type >= 9 && star.type <= 12) {
        const std::vector<float>& lines = kLines[star.type - 9];
        const int half = static_cast<int>(lines.size());
        for (int i = 0; i < 2 * half; ++i) {
            float theta = static_cast<float>(std::fmod(static_cast<double>(lines[i % half] + a0), 3.140000104904175));
            if (i >= half) theta += 3.14f;
            thetas.push_back(theta);
        }
    }
    std::string list = "{", notes;
    for (std::size_t r = 0; r < thetas.size(); ++r) {
        const double s = std::sin(static_cast<double>(thetas[r])), c = std::cos(static_cast<double>(thetas[r]));
        const int x = Nearest(L * c, "x", r, notes);
        const int y = Nearest((L * s) * static_cast<double>(star.aspect), "y", r, notes);
        list += (r ? ", {" : "{") + std::to_string(x) + ", " + std::to_string(y) + "}";
    }
    return list + "}" + (notes.empty() ? "" : "  //" + notes);
}

std::string WithoutSpaces(const std::string& text) {
    std::string out;
    for (char ch : text)
        if (ch != ' ' && ch != '\n') out += ch;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string test;
    if (argc > 1) {
        std::ifstream file(argv[1]);
        test = WithoutSpaces(std::string(std::istreambuf_iterator<char>(file), {}));
        if (test.empty()) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 2;
        }
    }
    int missing = 0;
    for (const Star& star : kStars) {
        const std::string line = EndPoints(star);
        std::printf("type %d, angle %g, aspect %g, m %d: %s\n", star.type, star.angle, star.aspect, star.m, line.c_str());
        const std::string list = WithoutSpaces(line.substr(0, line.find("  //")));
        if (!test.empty() && test.find(list) == std::string::npos) {
            std::printf("  not in %s\n", argv[1]);
            ++missing;
        }
    }
    return missing ? 1 : 0;
}
