"""The package as a user meets it: its version, its names, a docstring for each, and type stubs
that name the same functions with the same parameters."""
import ast
import inspect
import pathlib

import omnidir


def test_the_version_is_the_librarys():
    parts = omnidir.__version__.split(".")
    assert len(parts) == 3 and all(p.isdigit() for p in parts)


def test_every_public_name_is_there_and_documented():
    for name in omnidir.__all__:
        value = getattr(omnidir, name)
        if callable(value):
            assert inspect.getdoc(value), f"{name} has no docstring"
    assert inspect.getdoc(omnidir).startswith("The omnidir calculator's directivity estimate")


def stub_functions():
    stub = pathlib.Path(omnidir.__file__).with_suffix(".pyi")
    assert stub.exists(), stub
    assert (stub.parent / "py.typed").exists()
    tree = ast.parse(stub.read_text())
    functions = {}
    classes = set()
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            a = node.args
            functions.setdefault(node.name, set()).add(
                tuple(x.arg for x in a.posonlyargs + a.args) + tuple("*" + x.arg for x in a.kwonlyargs))
        elif isinstance(node, ast.ClassDef):
            classes.add(node.name)
    return functions, classes


def test_the_stubs_name_every_function_with_its_parameters():
    functions, classes = stub_functions()
    for name in omnidir.__all__:
        value = getattr(omnidir, name)
        if inspect.isclass(value):
            assert name in classes, name
        elif callable(value):
            parameters = inspect.signature(value).parameters.values()
            real = tuple(("*" if p.kind == p.KEYWORD_ONLY else "") + p.name for p in parameters)
            assert functions.get(name) == {real}, (name, functions.get(name), real)
