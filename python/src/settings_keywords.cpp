#include "settings_keywords.h"

#include <climits>
#include <string>
#include <type_traits>
#include <utility>

namespace dorvpy {
namespace {

using dorvqp::Settings;

std::string describe(py::handle value) { return py::repr(value).cast<std::string>(); }

// The types only: the ranges are dorvqp::validate's, which solve() applies.
double number(const char* name, py::handle value) {
    if (PyBool_Check(value.ptr()) || !PyNumber_Check(value.ptr()) || PyComplex_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be a number, got " + describe(value));
    return value.cast<double>();
}

int integer(const char* name, py::handle value) {
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be an integer, got " + describe(value));
    const long long v = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr())).cast<long long>();
    if (v < INT_MIN || v > INT_MAX) {
        PyErr_SetString(PyExc_OverflowError, (std::string(name) + " does not fit a C int: " + describe(value)).c_str());
        throw py::error_already_set();
    }
    return static_cast<int>(v);
}

bool boolean(const char* name, py::handle value) {
    if (!PyBool_Check(value.ptr())) throw py::type_error(std::string(name) + " must be True or False, got " + describe(value));
    return value.ptr() == Py_True;
}

template <auto field>
void assign(Settings& s, const char* name, py::handle value) {
    using T = std::remove_reference_t<decltype(s.*field)>;
    if constexpr (std::is_same_v<T, double>) s.*field = number(name, value);
    else if constexpr (std::is_same_v<T, bool>) s.*field = boolean(name, value);
    else s.*field = integer(name, value);
}

template <auto field>
py::object read(const Settings& s) {
    return py::cast(s.*field);
}

void assignVerbose(Settings& s, const char* name, py::handle value) {
    s.verbosity = PyBool_Check(value.ptr()) ? value.ptr() == Py_True : integer(name, value);
}
py::object readVerbose(const Settings&) { return py::int_(0); }

// kkt_form: "auto", "augmented" or "normal", as the command line's --kkt.
constexpr std::pair<const char*, dorvqp::KktForm> kktForms[] = {
    {"auto", dorvqp::KktForm::automatic},
    {"augmented", dorvqp::KktForm::augmented},
    {"normal", dorvqp::KktForm::normalEquations}};

void assignKktForm(Settings& s, const char* name, py::handle value) {
    const std::string text = py::isinstance<py::str>(value) ? value.cast<std::string>() : std::string();
    for (const auto& [word, form] : kktForms)
        if (text == word) {
            s.kktForm = form;
            return;
        }
    throw py::value_error(std::string(name) + " must be 'auto', 'augmented' or 'normal', got " + describe(value));
}
py::object readKktForm(const Settings& s) {
    for (const auto& [word, form] : kktForms)
        if (s.kktForm == form) return py::str(word);
    return py::str("auto");
}

struct Keyword {
    const char* name;
    void (*assign)(Settings&, const char*, py::handle);
    py::object (*read)(const Settings&);
};

template <auto field>
constexpr Keyword keyword(const char* name) {
    return {name, &assign<field>, &read<field>};
}

const Keyword keywords[] = {
    keyword<&Settings::tolerance>("tolerance"),
    keyword<&Settings::toleranceRel>("tolerance_rel"),
    keyword<&Settings::gapTolerance>("gap_tolerance"),
    keyword<&Settings::infeasibilityTolerance>("infeasibility_tolerance"),
    keyword<&Settings::maxIterations>("max_iter"),
    keyword<&Settings::timeLimit>("time_limit"),
    {"verbose", &assignVerbose, &readVerbose},
    keyword<&Settings::presolve>("presolve"),
    keyword<&Settings::ruizIterations>("ruiz_iterations"),
    keyword<&Settings::minScaleFactor>("min_scale_factor"),
    keyword<&Settings::maxScaleFactor>("max_scale_factor"),
    keyword<&Settings::stepToBoundary>("step_to_boundary"),
    keyword<&Settings::maxCorrectors>("max_correctors"),
    keyword<&Settings::separateStepLengths>("separate_step_lengths"),
    keyword<&Settings::stallIterations>("stall_iterations"),
    keyword<&Settings::residualShare>("residual_share"),
    keyword<&Settings::repeatResidualShare>("repeat_residual_share"),
    keyword<&Settings::repeatOnBreakdown>("repeat_on_breakdown"),
    keyword<&Settings::warmStartShift>("warm_start_shift"),
    {"kkt_form", &assignKktForm, &readKktForm},
    keyword<&Settings::minRegularisation>("min_regularisation"),
    keyword<&Settings::maxRegularisation>("max_regularisation"),
    keyword<&Settings::maxRefinementSteps>("max_refinement_steps"),
    keyword<&Settings::decouplingWeight>("decoupling_weight"),
    keyword<&Settings::lowPivotThreshold>("low_pivot_threshold"),
    keyword<&Settings::delayedPivotCost>("delayed_pivot_cost"),
    keyword<&Settings::lowPivotAccuracy>("low_pivot_accuracy"),
    keyword<&Settings::polish>("polish"),
    keyword<&Settings::endGameGap>("end_game_gap"),
    keyword<&Settings::endGameResidual>("end_game_residual"),
    keyword<&Settings::maxPolishAttempts>("max_polish_attempts"),
    keyword<&Settings::maxPolishRounds>("max_polish_rounds"),
    keyword<&Settings::polishViolationShare>("polish_violation_share"),
    keyword<&Settings::maxShrinkAttempts>("max_shrink_attempts"),
    keyword<&Settings::maxShrinkRounds>("max_shrink_rounds"),
    keyword<&Settings::leastNormMultipliers>("least_norm_multipliers"),
    keyword<&Settings::maxLeastNormAttempts>("max_least_norm_attempts"),
    keyword<&Settings::leastNormAfterStall>("least_norm_after_stall"),
    keyword<&Settings::confirmationRange>("confirmation_range"),
    keyword<&Settings::certificateResidual>("certificate_residual"),
};

const Keyword* find(const std::string& name) {
    for (const Keyword& k : keywords)
        if (name == k.name) return &k;
    return nullptr;
}

std::string keywordList() {
    std::string list;
    for (const Keyword& k : keywords) list += (list.empty() ? "" : ", ") + std::string(k.name);
    return list;
}

}  // namespace

dorvqp::Settings settingsFrom(const py::dict& given) {
    Settings s;
    s.verbosity = 0;
    for (const auto& [key, value] : given) {
        const std::string name = py::str(key);
        const Keyword* k = find(name);
        if (!k) throw py::type_error("unknown setting '" + name + "'; the settings are " + keywordList());
        k->assign(s, k->name, value);
    }
    return s;
}

py::dict defaultSettings() {
    const Settings s;
    py::dict d;
    for (const Keyword& k : keywords) d[k.name] = k.read(s);
    return d;
}

}  // namespace dorvpy
