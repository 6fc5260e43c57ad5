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

// The data of a C-contiguous float32 array, checked: anything else is the package's mistake.
float* floats_of(py::array& a, const char* name, bool written) {
    if (!a.dtype().is(py::dtype::of<float>()) ||
        (a.flags() & py::array::c_style) != py::array::c_style)
        throw py::type_error(std::string(name) + " must be a C-contiguous float32 array");
    if (written && !a.writeable())
        throw py::value_error(std::string(name) + " must be writeable");
    return static_cast<float*>(a.mutable_data());
}

using pair_loop = omnidir_status (*)(size_t, const float*, const float*, float*, size_t*);

// Runs one of the library's array loops over a, b into out, all of one size.
py::tuple run_loop(pair_loop loop, py::array a, py::array b, py::array out) {
    const float* x = floats_of(a, "the first input", false);
    const float* y = floats_of(b, "the second input", false);
    float* z = floats_of(out, "the result", true);
    const auto n = static_cast<std::size_t>(out.size());
    if (static_cast<std::size_t>(a.size()) != n || static_cast<std::size_t>(b.size()) != n)
        throw py::value_error("the inputs and the result must have the same size");
    std::size_t first = n;
    omnidir_status st = OMNIDIR_OK;
    {
        py::gil_scoped_release unlocked;
        st = loop(n, x, y, z, &first);
    }
    return py::make_tuple(static_cast<int>(st), first);
}

// The values of one text: (status, float32 values, offset of the failing token). After a failure
// the values are those before it.
py::tuple values_of_text(const py::bytes& text) {
    const std::string_view t = text;
    std::size_t count = 0;
    std::size_t error_at = 0;
    omnidir_status st = OMNIDIR_OK;
    {
        py::gil_scoped_release unlocked;
        st = omnidir_from_text(t.data(), t.size(), nullptr, 0, &count, &error_at);
    }
    py::array_t<float> values(static_cast<py::ssize_t>(count));
    if (count != 0) {
        float* out = values.mutable_data();
        py::gil_scoped_release unlocked;
        st = omnidir_from_text(t.data(), t.size(), out, count, &count, &error_at);
    }
    return py::make_tuple(static_cast<int>(st), std::move(values), error_at);
}

} // namespace

PYBIND11_MODULE(_omnidir, m) {
    m.doc() = "The loops of the omnidir package over libomnidir; use the package itself.";
    m.def(
        "estimate_into",
        [](py::array beamwidth, py::array theta, py::array out) {
            return run_loop(omnidir_estimate_n, std::move(beamwidth), std::move(theta),
                            std::move(out));
        },
        "estimate_into(beamwidth, theta, out) -> (status, first failing index)");
    m.def(
        "inverse_into",
        [](py::array directivity, py::array theta, py::array out) {
            return run_loop(omnidir_inverse_n, std::move(directivity), std::move(theta),
                            std::move(out));
        },
        "inverse_into(directivity, theta, out) -> (status, first failing index)");
    m.def("values_of_text", values_of_text,
          "values_of_text(bytes) -> (status, float32 values, offset of the failing token)");
    m.def(
        "status_text",
        [](int st) {
            if (st < OMNIDIR_OK || st > OMNIDIR_INVALID_ARGUMENT)
                return std::string("unknown status");
            return std::string(omnidir_status_text(static_cast<omnidir_status>(st)));
        },
        "The words of a library status.");
    m.def(
        "math_error_number",
        [](int st) {
            if (st < OMNIDIR_OK || st > OMNIDIR_INVALID_ARGUMENT)
                return 0;
            return omnidir_math_error_number(static_cast<omnidir_status>(st));
        },
        "The dialog's math error number of a status, or 0.");
    m.def(
        "library_version", [] { return std::string(omnidir_version()); },
        "The version of the libomnidir this module runs with.");
    m.attr("OK") = static_cast<int>(OMNIDIR_OK);
    m.attr("INFINITE") = static_cast<int>(OMNIDIR_INFINITE);
    m.attr("OUT_OF_REACH") = static_cast<int>(OMNIDIR_OUT_OF_REACH);
}
