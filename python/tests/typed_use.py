"""A script with type annotations, as a user writes one: mypy --strict
checks it against the installed stubs (test_varnex.py), so that what the
module takes and gives is typed the way such scripts use it. It is checked,
never run."""

import pathlib

import varnex


def sizes(folder: pathlib.Path) -> dict[str, int]:
    out: dict[str, int] = {}
    with varnex.open(folder / "CG.AGK", str(folder / "STAGE.BGK")) as c:
        if c.palette is not None:
            out[c.palette["name"]] = c.palette["record"]
        for e in c:
            if e.name is None or e.written_size is None:
                out[str(e.record)] = -len(e.error or "")
                continue
            out[e.name] = len(e.read()) + len(e.raw()) + e.written_size + (e.kind_byte or 0)
        out["damaged"] = len(c.test())
        by_text: dict[str, bytes] = {"BSTAQ006": c["bstaq006"].read()}
        by_bytes: dict[bytes, bytearray] = {b"BSTAQ005": bytearray(c[b"BSTAQ005"].raw())}
        try:
            rebuilt = c.pack(by_text) | c.pack(by_bytes) | c.pack({"A": b"x", b"B": memoryview(b"y")})
        except varnex.PackRefused as refused:
            out["refused"] = len(refused.refusals)
        else:
            out.update((name, len(data)) for name, data in rebuilt.items())
    held = varnex.from_bytes(("MAIN.DAT", b""), (b"MAIN.IDX", bytearray()))
    out["held"] = len(held)
    work = varnex.read_work(folder / "work")
    for wc in work.containers:
        out[wc.folder] = sum(we.size or 0 for we in wc.entries if not we.left_out)
        out[wc.base[0].name] = wc.base[0].size
    return out
