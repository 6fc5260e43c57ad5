// omnidir._omnidir: the loops of the Python package over libomnidir. The package's own
// omnidir/__init__.py turns the caller's values into contiguous float32 arrays of one shape and
// gives them here with the array for the results; each loop runs with the interpreter's lock
// released and returns the first failure's status and index, which the package turns into a
// warning or an exception.
#include <cstddef>
#include <string>
#include <utility>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "omnidir/omnidir.h"

namespace py = pybind11;

namespace {

// The data of a C-contiguous array of T, checked: anything else is the package's mistake.
template <typename T>
T* data_of(py::array& a, const char* name, bool written) {
    // Dtypes are compared as objects, which works because NumPy keeps one descriptor for each
    // built-in native type. A byte-swapped float32 has another descriptor and is refused, not
    // converted: a converted result array would be a copy, and the caller's own would stay
    // unfilled.
    if (!a.dtype().is(py::dtype::of<T>()) || (a.flags() & py::array::c_style) != py::array::c_style)
        throw py::type_error(std::string(name) + " must be a C-contiguous array of " +
                             std::string(py::str(py::dtype::of<T>())));
    if (written && !a.writeable())
        throw py::value_error(std::string(name) + " must be writeable");
    return static_cast<T*>(a.mutable_data());
}

// Runs one of the library's array loops over a, b into out, all of one size: loop(n, a, b, out,
// &first) with the interpreter's lock released.
template <typename In, typename Out, typename Loop>
py::tuple run_loop(Loop loop, py::array a, py::array b, py::array out) {
    // The pointers are taken while the interpreter's lock is still held, since data_of reads
    // Python objects and may throw. The by-value parameters a, b and out keep the buffers alive
    // for the whole loop.
    const In* x = data_of<In>(a, "the first input", false);
    const In* y = data_of<In>(b, "the second input", false);
    Out* z = data_of<Out>(out, "the result", true);
    const auto n = static_cast<std::size_t>(out.size());
    // Only element counts are compared, not shapes: 2 by 3 and 3 by 2 both count 6 and pass.
    // Giving arrays of one shape is the caller's part.
    if (static_cast<std::size_t>(a.size()) != n || static_cast<std::size_t>(b.size()) != n)
        throw py::value_error("the inputs and the result must have the same size");
    // Starts one past the last index, so a loop that never sets it yields n, which is no element's
    // index.
    std::size_t first = n;
    omnidir_status st = OMNIDIR_OK;
    {
        // From here to the closing brace nothing may touch a Python object. The lock is back
        // before make_tuple builds the result.
        py::gil_scoped_release unlocked;
        st = loop(n, x, y, z, &first);
    }
    // The status goes out as an int because the enum is not registered with pybind11, which could
    // not convert it.
    return py::make_tuple(static_cast<int>(st), first);
}

// The values of one text: (status, float32 values, offset of the failing token). After a failure
// the values are those before it.
py::tuple values_of_text(const py::bytes& text) {
    // The view points into the bytes object without copying. Bytes are immutable and the caller's
    // reference outlives this call, so it stays valid while the lock is released.
    const std::string_view t = text;
    std::size_t count = 0;
    std::size_t error_at = 0;
    omnidir_status st = OMNIDIR_OK;
    {
        py::gil_scoped_release unlocked;
        // A first pass with no buffer and capacity 0 gets the count to allocate. If that is 0,
        // this pass's status and offset are the ones returned, with an empty array.
        st = omnidir_from_text(t.data(), t.size(), nullptr, 0, &count, &error_at);
    }
    // Allocating creates a Python object, so it has to happen between the two unlocked passes,
    // with the lock held.
    py::array_t<float> values(static_cast<py::ssize_t>(count));
    if (count != 0) {
        float* out = values.mutable_data();
        py::gil_scoped_release unlocked;
        // count is passed by value as the capacity and by address for the new count, so the
        // array's length stays that of the first pass. Status and offset are replaced by this
        // pass's.
        st = omnidir_from_text(t.data(), t.size(), out, count, &count, &error_at);
    }
    return py::make_tuple(static_cast<int>(st), std::move(values), error_at);
}

// The summary of a measured pattern: (status, its fields by name). phis is None for a cut.
py::tuple pattern_summary_of(py::array angles, py::object phis, py::array levels, bool elevation,
                             bool linear) {
    const double* a = data_of<double>(angles, "the angles", false);
    const double* l = data_of<double>(levels, "the levels", false);
    const auto n = static_cast<std::size_t>(angles.size());
    // The arrays run in parallel, one angle to each level, and the phi angles below follow the
    // same rule: a grid of 3 thetas by 4 phis needs 12 elements in each array.
    if (static_cast<std::size_t>(levels.size()) != n)
        throw py::value_error("the angles and the levels must have the same size");
    const double* p = nullptr;
    // Declared outside the block below because p points into it: the cast may make a new array,
    // and this reference keeps it alive until the library call is done.
    py::array phi_array;
    if (!phis.is_none()) {
        phi_array = phis.cast<py::array>();
        p = data_of<double>(phi_array, "the phi angles", false);
        if (static_cast<std::size_t>(phi_array.size()) != n)
            throw py::value_error("the phi angles and the levels must have the same size");
    }
    const omnidir_angles as = elevation ? OMNIDIR_ANGLES_ELEVATION : OMNIDIR_ANGLES_ZENITH;
    const omnidir_levels scale = linear ? OMNIDIR_LEVELS_LINEAR : OMNIDIR_LEVELS_DB;
    // Zeroed first, so that the dict built below reads defined values even when the library fails
    // without filling the summary.
    omnidir_pattern_summary s{};
    omnidir_status st = OMNIDIR_OK;
    {
        py::gil_scoped_release unlocked;
        // A null p, left so when phis is None, selects the cut; otherwise the grid call gets the
        // phi angles as well.
        st = p == nullptr ? omnidir_pattern_cut(n, a, l, as, scale, &s)
                          : omnidir_pattern_grid(n, a, p, l, as, scale, &s);
    }
    // Filled whatever the status is, so the caller has to look at the status before using the
    // fields.
    py::dict fields;
    fields["point"] = s.point;
    fields["peak_theta"] = s.peak_theta;
    fields["beamwidth"] = s.beamwidth;
    fields["directivity"] = s.directivity;
    fields["directivity_db"] = s.directivity_db;
    fields["estimate_beamwidth"] = py::float_(static_cast<double>(s.estimate_beamwidth));
    fields["estimate_theta"] = py::float_(static_cast<double>(s.estimate_theta));
    fields["estimate_db"] = py::float_(static_cast<double>(s.estimate_db));
    fields["error_db"] = s.error_db;
    fields["phi_spread_db"] = s.phi_spread_db;
    return py::make_tuple(static_cast<int>(st), fields);
}

} // namespace

// The name here must match the name the extension is imported by, since Python looks up the init
// function from it.
PYBIND11_MODULE(_omnidir, m) {
    m.doc() = "The loops of the omnidir package over libomnidir; use the package itself.";
    // No binding in this module declares argument names, so Python callers must pass arguments by
    // position.
    m.def(
        "estimate_into",
        [](py::array beamwidth, py::array theta, py::array out) {
            return run_loop<float, float>(omnidir_estimate_n, std::move(beamwidth),
                                          std::move(theta), std::move(out));
        },
        "estimate_into(beamwidth, theta, out) -> (status, first failing index)");
    m.def(
        "inverse_into",
        [](py::array directivity, py::array theta, py::array out) {
            return run_loop<float, float>(omnidir_inverse_n, std::move(directivity),
                                          std::move(theta), std::move(out));
        },
        "inverse_into(directivity, theta, out) -> (status, first failing index)");
    m.def(
        "exact_into",
        [](const std::string& family, py::array beamwidth, py::array theta, py::array out) {
            // The name is resolved before the arrays are checked, and an unknown one raises
            // ValueError instead of returning a status.
            omnidir_family f{};
            if (omnidir_family_named(family.c_str(), &f) != OMNIDIR_OK)
                throw py::value_error("no pattern family is named '" + family +
                                      "': sin-n, gaussian or line");
            // Binds the family so that the library call fits the five arguments run_loop passes.
            // The capture is a plain value, so nothing of Python is used while the lock is
            // released.
            auto loop = [f](size_t n, const double* b, const double* t, double* d, size_t* first) {
                return omnidir_exact_n(f, n, b, t, d, first);
            };
            // This loop works in double, so data_of refuses float32 arrays here, unlike in
            // estimate_into and inverse_into.
            return run_loop<double, double>(loop, std::move(beamwidth), std::move(theta),
                                            std::move(out));
        },
        "exact_into(family, beamwidth, theta, out) -> (status, first failing index)");
    m.def(
        "approximation_into",
        [](const std::string& name, py::array beamwidth, py::array theta, py::array out) {
            omnidir_approximation a{};
            if (omnidir_approximation_named(name.c_str(), &a) != OMNIDIR_OK)
                throw py::value_error("no approximation is named '" + name +
                                      "': formula-101.5, square-root, uniform-band or "
                                      "pencil-beam");
            // Same adaptation as in exact_into, with the approximation bound in place of the
            // family; these arrays must be float64 too.
            auto loop = [a](size_t n, const double* b, const double* t, double* d, size_t* first) {
                return omnidir_approximation_n(a, n, b, t, d, first);
            };
            return run_loop<double, double>(loop, std::move(beamwidth), std::move(theta),
                                            std::move(out));
        },
        "approximation_into(name, beamwidth, theta, out) -> (status, first failing index)");
    m.def("pattern_summary", pattern_summary_of,
          "pattern_summary(angles, phis or None, levels, elevation, linear) -> (status, dict)");
    // Takes a bytes object only; a str has to be encoded by the caller, and the returned offset
    // counts bytes.
    m.def("values_of_text", values_of_text,
          "values_of_text(bytes) -> (status, float32 values, offset of the failing token)");
    m.def(
        "status_text",
        [](int st) {
            // Any int can come from Python, so the range is checked before the cast to the enum. A
            // status added after the upper bound must move it here and in math_error_number, or it
            // reads as unknown.
            if (st < OMNIDIR_OK || st > OMNIDIR_PHI_NOT_COVERED)
                return std::string("unknown status");
            return std::string(omnidir_status_text(static_cast<omnidir_status>(st)));
        },
        "The words of a library status.");
    m.def(
        "math_error_number",
        [](int st) {
            // An out-of-range number gives 0 as well, so 0 does not show that the status is a
            // known one.
            if (st < OMNIDIR_OK || st > OMNIDIR_PHI_NOT_COVERED)
                return 0;
            return omnidir_math_error_number(static_cast<omnidir_status>(st));
        },
        "The dialog's math error number of a status, or 0.");
    m.def(
        "library_version", [] { return std::string(omnidir_version()); },
        "The version of the libomnidir this module runs with.");
    // Cast to int so that they compare equal to the status numbers the functions above return.
    m.attr("OK") = static_cast<int>(OMNIDIR_OK);
    m.attr("INFINITE") = static_cast<int>(OMNIDIR_INFINITE);
    m.attr("OUT_OF_REACH") = static_cast<int>(OMNIDIR_OUT_OF_REACH);
}
