# Type stubs of the omnidir package.
from typing import Iterable, Literal, Mapping, Union, overload

import numpy as np
import numpy.typing as npt

__version__: str

_Errors = Literal["warn", "raise", "ignore"]
_Real = Union[float, int, np.floating, np.integer]
_Text = Union[str, bytes, bytearray, memoryview]

class MathError(ArithmeticError):
    function: str
    index: tuple[int, ...]
    reason: str
    number: int
    inputs: Mapping[str, np.float32]
    failed: int

class TextError(ValueError):
    text: _Text
    offset: int
    reason: str
    values: npt.NDArray[np.float32]

@overload
def estimate(beamwidth: _Real, theta: _Real, *, errors: _Errors = ...) -> np.float32: ...
@overload
def estimate(
    beamwidth: npt.ArrayLike, theta: npt.ArrayLike, *, errors: _Errors = ...
) -> Union[np.float32, npt.NDArray[np.float32]]: ...
@overload
def inverse(directivity: _Real, theta: _Real, *, errors: _Errors = ...) -> np.float32: ...
@overload
def inverse(
    directivity: npt.ArrayLike, theta: npt.ArrayLike, *, errors: _Errors = ...
) -> Union[np.float32, npt.NDArray[np.float32]]: ...
def from_text(text: Union[_Text, Iterable[_Text]]) -> npt.NDArray[np.float32]: ...
