"""The Python module held against the installed programs: its entries are
varnex-tool's listing, field for field; read() gives the files varnex
writes; pack() gives what varnex-tool pack writes and reads back."""

import json
import os
import pathlib
import subprocess
import sys
import threading
import types

import pytest

import varnex

PREFIX = pathlib.Path(os.environ["VARNEX_PREFIX"])
SAMPLES = pathlib.Path(os.environ["VARNEX_SAMPLES"])
DEMO = pathlib.Path(os.environ["VARNEX_DEMO"])
UTF8 = {**os.environ, "LC_ALL": "C.UTF-8"}


def tool(*args, cwd):
    return subprocess.run([PREFIX / "bin" / "varnex-tool", *args], cwd=cwd, env=UTF8, capture_output=True)


def sample_sets():
    sets = []
    for d in sorted(SAMPLES.iterdir()):
        sets.append((d, (d / "containers").read_text().split()))
    for d, words in (("stage", ["CG.AGK", "STAGE.BGK"]), ("gr", ["CG.AGK", "GR.BGK"]), ("main", ["MAIN.DAT"])):
        sets.append((DEMO / d, words))
    return sets


SETS = sample_sets()


def as_listed(e):
    return {
        "record": e.record, "group": e.group, "kind": e.kind, "kind_byte": e.kind_byte, "offset": e.offset,
        "stored_size": e.stored_size, "result": e.result, "name": e.name,
        "name_hex": e.name_bytes.hex() if e.name_bytes is not None else None,
        "written_size": e.written_size, "error": e.error,
    }


def test_the_installed_module_is_imported():
    assert pathlib.Path(varnex.__file__).is_relative_to(PREFIX)
    assert pathlib.Path(varnex.__file__).with_name("varnex.pyi").exists()


def test_the_installed_stubs_describe_the_module(tmp_path):
    # mypy's stubtest: every name, class, property and attribute of the
    # stubs against the module as it runs, but for the allowlist's reasons.
    installed = str(pathlib.Path(varnex.__file__).parent)
    allowlist = pathlib.Path(__file__).parent.parent / "stubtest_allowlist.txt"
    r = subprocess.run([sys.executable, "-m", "mypy.stubtest", "--allowlist", str(allowlist), "varnex"],
                       env={**os.environ, "MYPYPATH": installed, "MYPY_CACHE_DIR": str(tmp_path / "cache")},
                       cwd=tmp_path, capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr


def test_typed_scripts_check_against_the_installed_stubs(tmp_path):
    # mypy --strict on a typed script of the module's every use, and on the
    # README's example: the stubs type them as such scripts are written.
    readme = (pathlib.Path(__file__).parents[2] / "README.md").read_text()
    example = readme.split("## Python", 1)[1].split("```python\n", 1)[1].split("```", 1)[0]
    (tmp_path / "readme_example.py").write_text(example)
    scripts = [str(pathlib.Path(__file__).with_name("typed_use.py")), str(tmp_path / "readme_example.py")]
    r = subprocess.run([sys.executable, "-m", "mypy", "--strict", *scripts],
                       env={**os.environ, "MYPYPATH": str(pathlib.Path(varnex.__file__).parent),
                            "MYPY_CACHE_DIR": str(tmp_path / "cache")},
                       cwd=tmp_path, capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr


@pytest.mark.parametrize("where,words", SETS, ids=[d.name for d, _ in SETS])
def test_agrees_with_the_tool_and_varnex(where, words, tmp_path, monkeypatch):
    monkeypatch.chdir(where)
    listed = tool("list", "--json", *words, cwd=where)
    if listed.returncode != 0:
        with pytest.raises(varnex.Error) as raised:
            varnex.open(*words)
        assert str(raised.value) in listed.stderr.decode()
        return
    doc = json.loads(listed.stdout)
    subprocess.run([PREFIX / "bin" / "varnex", *words, str(tmp_path)], env=UTF8, capture_output=True)
    held = varnex.from_bytes(*[(w, pathlib.Path(w).read_bytes()) for w in words] +
                             ([] if len(words) == 2 else [("X.IDX", pathlib.Path(words[0][:-3] + "IDX").read_bytes())]))
    stored_in = pathlib.Path(words[-1]).read_bytes()  # the conversion archive or the data file
    for c in (varnex.open(*words), held):
        assert (c.mode, c.containers, c.directory_bytes, c.palette) == (
            doc["mode"], doc["containers"], doc["directory_bytes"], doc["palette"])
        entries = list(c)
        assert [as_listed(e) for e in entries] == doc["entries"]
        for e in entries:
            if e.result == "damaged":
                with pytest.raises(varnex.DamagedEntry, match="^" + e.error[:20].replace("\\", "\\\\")):
                    e.read()
                continue
            data = e.read()
            assert len(data) == e.written_size
            assert e.read() == data  # the first read's bytes came from the opening, this one loads again
            written = tmp_path / e.name
            if written.exists():  # varnex stops at the first damaged entry
                assert data == written.read_bytes(), e.name
            assert e.raw() == stored_in[e.offset:e.offset + e.stored_size]
        assert [e.record for e in c.test()] == [e.record for e in entries if e.result == "damaged"]
        assert (not c.test() and c.palette is not None) == (tool("test", *words, cwd=where).returncode == 0)


def test_stored_data_read_after_its_container_was_cut(tmp_path):
    # Stored data is read from the container when read() asks for it: cut
    # short since the opening, the entry no longer loads, and says why.
    large = bytes(range(256)) * 80
    data = b"small" + large
    index = b"".join(name.ljust(21, b" ") + b"BIN" + offset.to_bytes(4, "little") + size.to_bytes(4, "little")
                     for name, offset, size in ((b"SMALL", 0, 5), (b"LARGE", 5, len(large))))
    (tmp_path / "MAIN.DAT").write_bytes(data)
    (tmp_path / "MAIN.IDX").write_bytes(index)
    with varnex.open(tmp_path / "MAIN.DAT") as c:
        assert [e.result for e in c] == ["stored", "stored"]
        assert c["LARGE.BIN"].read() == large
        (tmp_path / "MAIN.DAT").write_bytes(data[:-1])
        assert c["SMALL.BIN"].read() == b"small"
        with pytest.raises(varnex.DamagedEntry, match="^the entry no longer loads: "):
            c["LARGE.BIN"].read()


def test_a_container_reads_the_files_it_opened(tmp_path):
    # An open container holds its files, as an open file does: another file
    # put under the name since (or none) does not change what it reads.
    large = bytes(range(256)) * 80
    index = b"LARGE".ljust(21, b" ") + b"BIN" + (0).to_bytes(4, "little") + len(large).to_bytes(4, "little")
    (tmp_path / "MAIN.DAT").write_bytes(large)
    (tmp_path / "MAIN.IDX").write_bytes(index)
    with varnex.open(tmp_path / "MAIN.DAT") as c:
        (tmp_path / "NEW.DAT").write_bytes(bytes(len(large)))
        os.replace(tmp_path / "NEW.DAT", tmp_path / "MAIN.DAT")
        assert c["LARGE.BIN"].read() == large
        assert c["LARGE.BIN"].raw() == large
        (tmp_path / "MAIN.DAT").unlink()
        assert c["LARGE.BIN"].read() == large


def test_paths_as_str_bytes_and_pathlike():
    pair = SAMPLES / "pair"
    listed = [as_listed(e) for e in varnex.open(str(pair / "CG.AGK"), str(pair / "STAGE.BGK"))]
    assert [as_listed(e) for e in varnex.open(bytes(pair / "CG.AGK"), bytes(pair / "STAGE.BGK"))] == listed
    assert [as_listed(e) for e in varnex.open(pair / "CG.AGK", pair / "STAGE.BGK")] == listed


def test_entries_by_output_name():
    with varnex.open(SAMPLES / "pair" / "CG.AGK", SAMPLES / "pair" / "STAGE.BGK") as c:
        assert c["bstaq007"].name == "BSTAQ007"
        assert c[b"BSTAE004.KT2"].record == 4
        with pytest.raises(KeyError):
            c["BSTAQ008"]
    with pytest.raises(ValueError):
        len(c)


def test_errors():
    with pytest.raises(varnex.Error, match="neither .xGK nor .DAT"):
        varnex.open(SAMPLES / "pair" / "containers")
    with pytest.raises(varnex.Error, match="needs the conversion archive"):
        varnex.open(SAMPLES / "pair" / "CG.AGK")
    with pytest.raises(varnex.Error, match="index table cannot be read"):
        varnex.open(SAMPLES / "NONE.DAT")
    with pytest.raises(TypeError):
        varnex.open(42)
    with pytest.raises(ValueError, match="null byte"):
        varnex.open(str(SAMPLES / "data" / "MAIN.DAT") + "\0.DAT")


def test_pack_round_trips_and_matches_the_tool(tmp_path):
    pair = SAMPLES / "pair"
    files = {"BSTAQ007": bytes(range(180)), "BSTAF001": b"\x42" * 900, "BSTAQ003": b"new in an empty slot"}
    with varnex.open(pair / "CG.AGK", pair / "STAGE.BGK") as base:
        before = {e.name: e.read() for e in base if e.result != "damaged"}
        rebuilt = base.pack(files)
        assert list(rebuilt) == ["STAGE.BGK"]
        again = varnex.from_bytes(("CG.AGK", (pair / "CG.AGK").read_bytes()), ("STAGE.BGK", rebuilt["STAGE.BGK"]))
        assert {e.name: e.read() for e in again} == {**before, **files}
        assert base.pack({}) == {"STAGE.BGK": (pair / "STAGE.BGK").read_bytes()}

    (tmp_path / "files").mkdir()
    for name, data in files.items():
        (tmp_path / "files" / name).write_bytes(data)
    r = tool("pack", str(pair / "CG.AGK"), str(pair / "STAGE.BGK"), "files", "-o", "out", cwd=tmp_path)
    assert r.returncode == 0, r.stderr
    assert (tmp_path / "out" / "STAGE.BGK").read_bytes() == rebuilt["STAGE.BGK"]


def test_pack_refusals():
    data = SAMPLES / "data"
    with varnex.open(data / "MAIN.DAT") as c:
        with pytest.raises(varnex.PackRefused) as refused:
            c.pack({"readme.txt": b"", "MY MAP.TXT": b"a name with a space"})
        assert len(refused.value.refusals) == 2
        assert all(isinstance(r, str) and r for r in refused.value.refusals)
        with pytest.raises(TypeError):
            c.pack([("NEW.TXT", b"added")])
        rebuilt = c.pack(types.MappingProxyType({"NEW.TXT": bytearray(b"added")}))
        assert set(rebuilt) == {"MAIN.DAT", "MAIN.IDX"}
        assert varnex.from_bytes(("MAIN.DAT", rebuilt["MAIN.DAT"]), ("MAIN.IDX", rebuilt["MAIN.IDX"]))["NEW.TXT"].read() \
            == b"added"


def test_pack_warns_of_each_file_it_leaves_out():
    # A name that cannot be an entry of the archive is left out, as varnex-tool
    # pack leaves out such a file with a warning line: a caller who misspelt
    # a name must not take the unchanged container for the edit.
    pair = SAMPLES / "pair"
    with varnex.open(pair / "CG.AGK", pair / "STAGE.BGK") as base:
        with pytest.warns(UserWarning) as caught:
            rebuilt = base.pack({"BSTAQ07": b"misspelt", "notes.txt": b"mine", "BSTAQ007": b"edited"})
        assert sorted(str(w.message).split(":")[0] for w in caught) == ["BSTAQ07", "notes.txt"]
        assert all("cannot be an entry name" in str(w.message) for w in caught)
        again = varnex.from_bytes(("CG.AGK", (pair / "CG.AGK").read_bytes()), ("STAGE.BGK", rebuilt["STAGE.BGK"]))
        assert again["BSTAQ007"].read() == b"edited"


def resident_bytes():
    return int(pathlib.Path("/proc/self/statm").read_text().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def test_a_thousand_containers_in_a_loop_do_not_grow():
    demo = DEMO / "stage"
    control, conversion = (demo / "CG.AGK").read_bytes(), (demo / "STAGE.BGK").read_bytes()

    def one_round():
        c = varnex.from_bytes(("CG.AGK", control), ("STAGE.BGK", conversion))
        return sum(len(e.read()) for e in c)

    total = one_round()
    for _ in range(100):
        one_round()
    settled = resident_bytes()
    for _ in range(1000):
        assert one_round() == total
    assert resident_bytes() - settled < 4 << 20


def test_threads_reading_different_containers_agree():
    def everything(where, words):
        return [e.read() for e in varnex.open(*[where / w for w in words]) if e.result != "damaged"]

    expected = {d: everything(d, w) for d, w in SETS[:6]}
    mismatches = []

    def worker(i):
        for d, w in SETS[:6][i % 6:] + SETS[:6][:i % 6]:
            if everything(d, w) != expected[d]:
                mismatches.append(d)

    threads = [threading.Thread(target=worker, args=(i,)) for i in range(6)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert mismatches == []


def test_threads_reading_one_container_agree():
    # Reads anew of one container take turns under its lock, each taking
    # the GIL inside it to make its bytes: every thread gets what one
    # thread reads, and none waits for ever.
    for where, words in SETS[:6]:
        with varnex.open(*[where / w for w in words]) as c:
            entries = [e for e in c if e.result != "damaged"]
            expected = [e.read() for e in entries]  # the first reads, kept from the opening
            results = [None] * 6

            def worker(i):
                results[i] = [e.read() for e in entries[i % len(entries):] + entries[:i % len(entries)]]

            threads = [threading.Thread(target=worker, args=(i,)) for i in range(6)] if entries else []
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            for i, got in enumerate(results if entries else []):
                k = i % len(entries)
                assert got == expected[k:] + expected[:k], where


def as_written(work):
    """The record as the manifest's JSON writes it."""
    def entry(e):
        assert e.name_hex == (e.name_bytes.hex() if e.name_bytes is not None else None)
        return {"record": e.record, "name": e.name, "name_hex": e.name_hex, "result": e.result, "size": e.size,
                "sha256": e.sha256, "error": e.error, "left_out": e.left_out, "replaced_by": e.replaced_by}

    return {
        "format": work.format, "text_mode": work.text_mode,
        "containers": [{
            "folder": c.folder, "folder_hex": c.folder_hex, "mode": c.mode,
            "base": [{"name": b.name, "name_hex": b.name_hex, "path": b.path, "path_hex": b.path_hex,
                      "size": b.size, "sha256": b.sha256} for b in c.base],
            "included": c.included, "entries": [entry(e) for e in c.entries]} for c in work.containers],
    }


@pytest.mark.parametrize("extra", [[], ["--include", "*.MAG"]], ids=["all", "included"])
def test_read_work_agrees_with_the_manifest_unpack_wrote(extra, tmp_path):
    game = ["-c", DEMO / "stage/CG.AGK", DEMO / "stage/STAGE.BGK", "-c", DEMO / "gr/CG.AGK", DEMO / "gr/GR.BGK",
            DEMO / "main/MAIN.DAT"]
    assert tool("unpack", *game, "-o", "w", *extra, cwd=tmp_path).returncode == 0
    doc = json.loads((tmp_path / "w/varnex-work.json").read_text())
    for path in (tmp_path / "w", str(tmp_path / "w"), os.fsencode(tmp_path / "w")):
        assert as_written(varnex.read_work(path)) == doc


@pytest.mark.parametrize("text,reason", [
    (None, "there is none"),
    ('{"format": "something else"}', 'it is no "varnex-work 1" manifest'),
    ('{"format": "varnex-work 1", "text_mode": "bytes", "containers": 3}', '"containers" is no list'),
])
def test_read_work_refuses_what_is_no_manifest(text, reason, tmp_path):
    (tmp_path / "w").mkdir()
    if text is not None:
        (tmp_path / "w/varnex-work.json").write_text(text)
    with pytest.raises(varnex.Error, match=reason):
        varnex.read_work(tmp_path / "w")
