"""The containers of old Japanese games' graphics data (.xGK archive pairs,
.DAT data files): list, read, test and rebuild their entries as varnex and
varnex-tool do."""

import os
from typing import Iterator, Literal, Mapping, TypedDict, Union, overload

__version__: str

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
_Bytes = Union[bytes, bytearray, memoryview]

class _Native(type):
    """The metaclass of the module's classes (pybind11's)."""

class Error(Exception):
    """A container cannot be opened or used; the reason in English."""

class DamagedEntry(Error):
    """An entry that varnex cannot convert; the reason in English."""

class PackRefused(Error):
    """pack proved no result: .refusals lists why, one reason per entry."""
    refusals: list[str]

class Palette(TypedDict):
    record: int
    name: str

class Entry(metaclass=_Native):
    """One entry of a container, with the fields of varnex-tool list --json."""
    @property
    def record(self) -> int: ...
    @property
    def group(self) -> str | None:
        """Archives: the group letter; None in a data file."""
    @property
    def kind(self) -> str | None:
        """Archives: the kind byte as text (\\xNN when not printable); None in a data file."""
    @property
    def kind_byte(self) -> int | None: ...
    @property
    def offset(self) -> int: ...
    @property
    def stored_size(self) -> int: ...
    @property
    def result(self) -> Literal["stored", "sg_image", "expanded", "sprite_set", "damaged"]: ...
    @property
    def name(self) -> str | None:
        """The output name varnex gives it, as text; None when damaged."""
    @property
    def name_bytes(self) -> bytes | None:
        """The output name as the DOS bytes varnex writes; None when damaged."""
    @property
    def written_size(self) -> int | None: ...
    @property
    def error(self) -> str | None:
        """Why it is damaged, in English; None otherwise."""
    def read(self) -> bytes:
        """The bytes varnex writes for it. Raises DamagedEntry(reason) when it is damaged."""
    def raw(self) -> bytes:
        """The stored bytes as the container holds them."""

class Container(metaclass=_Native):
    """Containers opened by varnex.open(); iterate for their entries in record order."""
    @property
    def mode(self) -> Literal["pair", "shared", "data"]: ...
    @property
    def containers(self) -> list[str]: ...
    @property
    def directory_bytes(self) -> int | None: ...
    @property
    def palette(self) -> Palette | None:
        """The palette block's record and name; None when none was found (varnex stops then)."""
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[Entry]: ...
    def __getitem__(self, name: str | bytes) -> Entry:
        """The entry varnex writes under this output name, case-blind as on DOS; KeyError otherwise."""
    def test(self) -> list[Entry]:
        """The damaged entries as the opening found them: those varnex-tool test lists, but for a read error inside stored data of more than 4 KiB, which only that entry's read() meets."""
    # Names as str, as bytes, or both.
    @overload
    def pack(self, files: Mapping[str, _Bytes]) -> dict[str, bytes]: ...
    @overload
    def pack(self, files: Mapping[bytes, _Bytes]) -> dict[str, bytes]: ...
    @overload
    def pack(self, files: Mapping[str | bytes, _Bytes]) -> dict[str, bytes]:
        """The containers rebuilt with these files ({output name: bytes}), proven as varnex-tool
        pack proves them: {container file name: bytes}. Raises PackRefused(refusals); a name
        that cannot be an entry of the container is left out with a UserWarning."""
    def close(self) -> None:
        """Frees the container; its entries can no longer be read."""
    def __enter__(self) -> "Container": ...
    def __exit__(self, *args: object) -> None: ...

def open(first: _Path, second: _Path | None = None) -> Container:
    """Opens an archive pair (CTRL.xGK, CONV.xGK) or a data file (FILE.DAT, its .IDX
    beside it) as varnex does. Raises Error with the reason when they cannot be read."""

def from_bytes(first: tuple[_Path, _Bytes], second: tuple[_Path, _Bytes]) -> Container:
    """Opens containers held in memory: ((control name, bytes), (conversion name, bytes)) or
    ((data file name, bytes), (index table name, bytes))."""

class WorkBaseFile(metaclass=_Native):
    """A base file of a container in a work folder's manifest."""
    @property
    def name(self) -> str: ...
    @property
    def name_hex(self) -> str: ...
    @property
    def path(self) -> str: ...
    @property
    def path_hex(self) -> str: ...
    @property
    def size(self) -> int: ...
    @property
    def sha256(self) -> str: ...

class WorkEntry(metaclass=_Native):
    """What unpack wrote for one entry; size, sha256 are None when nothing was written."""
    @property
    def record(self) -> int: ...
    @property
    def name(self) -> str | None: ...
    @property
    def name_hex(self) -> str | None: ...
    @property
    def name_bytes(self) -> bytes | None: ...
    @property
    def result(self) -> str: ...
    @property
    def size(self) -> int | None: ...
    @property
    def sha256(self) -> str | None: ...
    @property
    def error(self) -> str | None: ...
    @property
    def left_out(self) -> bool: ...
    @property
    def replaced_by(self) -> int | None: ...

class WorkContainer(metaclass=_Native):
    """One container's folder in a work folder."""
    @property
    def folder(self) -> str: ...
    @property
    def folder_hex(self) -> str: ...
    @property
    def mode(self) -> Literal["pair", "gr", "data"]: ...
    @property
    def base(self) -> list[WorkBaseFile]: ...
    @property
    def included(self) -> list[str] | None: ...
    @property
    def entries(self) -> list[WorkEntry]: ...

class Work(metaclass=_Native):
    """A work folder's manifest, varnex-work.json, under its own field names."""
    @property
    def format(self) -> str: ...
    @property
    def text_mode(self) -> Literal["bytes", "utf8"]: ...
    @property
    def containers(self) -> list[WorkContainer]: ...

def read_work(work: _Path) -> Work:
    """Reads the manifest (varnex-work.json) of a work folder that varnex-tool unpack made.
    Raises Error with the reason when it cannot be read or is no manifest."""
