# Type stubs of the omnidir package.
from typing import Iterable, Literal, Mapping, NamedTuple, Optional, Union, overload

import numpy as np
import numpy.typing as npt

__version__: str
FAMILIES: tuple[str, ...]
APPROXIMATIONS: tuple[str, ...]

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
_Family = Literal["sin-n", "gaussian", "line"]
_Approximation = Literal["formula-101.5", "square-root", "uniform-band", "pencil-beam"]

@overload
def exact(family: _Family, beamwidth: _Real, theta: _Real, *, errors: _Errors = ...) -> np.float64: ...
@overload
def exact(
    family: _Family, beamwidth: npt.ArrayLike, theta: npt.ArrayLike, *, errors: _Errors = ...
) -> Union[np.float64, npt.NDArray[np.float64]]: ...
@overload
def approximation(
    name: _Approximation, beamwidth: _Real, theta: _Real, *, errors: _Errors = ...
) -> np.float32: ...
@overload
def approximation(
    name: _Approximation, beamwidth: npt.ArrayLike, theta: npt.ArrayLike, *, errors: _Errors = ...
) -> Union[np.float32, npt.NDArray[np.float32]]: ...

class PatternSummary(NamedTuple):
    peak_theta: float
    beamwidth: float
    directivity: float
    directivity_db: float
    estimate_beamwidth: np.float32
    estimate_theta: np.float32
    estimate_db: np.float32
    error_db: float
    phi_spread_db: float

class PatternError(ValueError):
    reason: str
    point: Optional[int]

def pattern(
    angles: npt.ArrayLike,
    levels: npt.ArrayLike,
    *,
    phi: Optional[npt.ArrayLike] = ...,
    convention: Literal["zenith", "elevation"] = ...,
    scale: Literal["db", "linear"] = ...,
) -> PatternSummary: ...
def from_text(text: Union[_Text, Iterable[_Text]]) -> npt.NDArray[np.float32]: ...
