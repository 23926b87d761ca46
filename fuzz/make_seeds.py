#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/.

The seeds are small and meaningful: the shapes of the shipped payload's
batches and chain, the locator's edge cases, and settings files with the
edge cases of the reader. Run it again after changing a seed; libFuzzer adds
what it finds to its own working corpus, not to these folders.
"""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
SEP = b"\xff"  # separates the texts and the operation sequence of fuzz_locator

# fuzz_locator operation bytes (see fuzz_locator.cpp)
EXTRACT, TICK, EXECUTE, BUSY_TICK = 0, 1, 2, 3
FAIL_NEXT = 4


def times(op, n):
    """op repeated n times (1 to 4), in one byte."""
    return op | ((n - 1) << 3)


def crlf(*lines):
    return "\r\n".join(lines)


def locator_seed(texts, ops=None, fail_all=False):
    header = 1 | (2 if fail_all else 0)  # raw Windows-1251 texts
    parts = [t.encode("cp1251") for t in texts]
    while ops is not None and len(parts) < 4:
        parts.append(b"")
    out = bytes([header]) + SEP.join(parts)
    if ops is not None:
        out += SEP + bytes(ops)
    return out


def drop_batch(name):
    return ["", f"IF OBJECT_ID(N'dbo.{name}', 'P') IS NOT NULL",
            f"  EXEC sp_executesql N'DROP PROCEDURE dbo.{name}'", "GO"]


def create_batch(name):
    return ["", "--", f"-- Создать процедуру [dbo].[{name}]", "--", "GO",
            f"PRINT (N'Создать процедуру [dbo].[{name}]')", "GO",
            f"CREATE PROCEDURE dbo.{name} @IdAr INT", "AS", "  UPDATE t",
            "  SET p0 = 0", " ", "   ", "  WHERE idAr = @IdAr", "", "", "GO"]


# The main script in miniature: empty lines, then drop batches, the settings
# batch, comment, PRINT and create batches, the row batches, the end marker
# and empty lines after it, exactly as the shipped text lays them out.
MAIN = (["", "", "", "", "GO"] + drop_batch("aDimGbDP") + drop_batch("aDsuGbDP")
        + ["", "", "SET QUOTED_IDENTIFIER OFF", "", "SET ANSI_NULLS ON", "GO"]
        + create_batch("urSuGbDP")
        + ["", "SET ANSI_NULLS OFF", "GO"] + create_batch("aDimGbDP")
        + ["", "Update sprField set Field19='' where NameRasdel='asuM'", "", "GO",
           "", "Update sprField set Field21='0' where NameRasdel='asuM'", "", "GO",
           "", "", "", "##END##", "", "", "", "", "", "", ""])
CONTINUATION = ["", "GO", "", "Update sprRashWin ", "set EditName2='' ", "where metka='ver'",
                "GO", "", "", "##END##", "", "", "", ""]

LOCATOR = {
    # The whole chain run by the timer alone, as the installer runs it.
    "payload_shape": locator_seed([crlf(*MAIN), crlf(*CONTINUATION)]),
    # The same with every batch refused: each one is logged and counted.
    "payload_shape_all_fail": locator_seed([crlf(*MAIN), crlf(*CONTINUATION)], fail_all=True),
    # A GO marker on line 0 never opens a batch: "first" is never sent.
    "go_on_line_zero": locator_seed([crlf("GO", "first", "GO", "second", "GO", "##END##", "")]),
    # GOTO and a comment naming GO are markers; lower-case go is not; an end
    # marker between blanks; an empty batch of blank lines.
    "marker_variants": locator_seed([crlf("", "GO", "x go y", "GOTO done", "a", "-- GO here", " \t ", "",
                                          "GO", "   ##END##   ", "")]),
    # The thresholds: 11 lines in LMDMemo002 move it in, 10 do not.
    "chain_at_eleven": locator_seed([crlf("", "GO", "a", "GO", "##END##", ""),
                                     crlf("", "GO", "b", "GO", "##END##", "", "", "", "", "", "")]),
    "stuck_at_ten": locator_seed([crlf("", "GO", "a", "GO", "##END##", ""),
                                  crlf("", "GO", "b", "GO", "##END##", "", "", "", "", "")],
                                 ops=[times(TICK, 4), times(TICK, 2)]),
    # 2 lines finish the run, 3 do not.
    "finish_at_two": locator_seed([crlf("", "GO", "a", "GO", "##END##", ""), crlf("x", "y")]),
    "stuck_at_three": locator_seed([crlf("", "GO", "a", "GO", "##END##", ""), crlf("x", "y", "z")],
                                   ops=[times(TICK, 4)]),
    # Every buffer of the chain in use: three shifts, then the end.
    "three_shifts": locator_seed([crlf("", "GO", "one", "GO", "", "", "", "", "", "", "", "", "", "", "##END##"),
                                  crlf("", "GO", "two", "GO", "##END##", "", "", "", "", "", "", ""),
                                  crlf("", "GO", "three", "GO", "##END##", "", "", "", "", "", "", ""),
                                  crlf("", "GO", "four", "GO", "##END##", "", "", "", "", "", "", "")]),
    # A continuation text longer than the index of the end marker it follows:
    # the scan that moves it in goes on in the new text.
    "continuation_longer": locator_seed([crlf("", "GO", "a", "GO", "##END##", ""),
                                         crlf("", "", "", "", "", "", "GO", "b", "GO", "c", "GO", "##END##")]),
    # Developer buttons: "1" twice, "2", a busy tick, failures, and "1" and
    # "2" again after the run completed (the log is closed by then).
    "developer_buttons": locator_seed([crlf("", "GO", "a", "GO", "b", "GO", "##END##", "")],
                                      ops=[EXTRACT, EXECUTE | FAIL_NEXT, BUSY_TICK, TICK | FAIL_NEXT,
                                           times(TICK, 3), EXTRACT, EXECUTE | FAIL_NEXT, EXECUTE]),
}
# Token mode: every byte picks a piece of the alphabet in fuzz_locator.cpp.
LOCATOR["tokens_mixed"] = bytes([0, 1, 0, 1, 9, 2, 1, 0, 1, 3, 9, 1, 0, 1, 4, 1]) + SEP + bytes([1] * 12)


# The settings file: Windows-1251 text read line by line.
def settings(*lines, end="\r\n", last_end=True):
    text = end.join(lines) + (end if last_end else "")
    return text.encode("cp1251")


SETTINGS = {
    "four_keys": settings("Server Name=db01", "Database Name=velmora", "User Name=admin", "Password=secret"),
    "lf_only": settings("Server Name=db01", "Database Name=учёт", "Password=пароль", end="\n", last_end=False),
    "blanks_and_tabs": settings("Password= \t ", "User Name=  a b  ", "Server Name=\thost\t"),
    "long_value": settings("Password=" + "x" * 45, "Server Name=" + " " * 39 + "y"),
    "key_not_at_start": settings("  Server Name=host", "xx Database Name=db"),
    "two_keys_one_line": settings("User Name=admin Password=pw"),
    "repeated_key": settings("Server Name=first", "Server Name=second"),
    "oem_convert": settings("OEMConvert=on", "xOEMConvert=onx", "OEMConvert = on", "oemconvert=on"),
    "utf8_bom": b"\xef\xbb\xbf" + settings("Server Name=host", "Password=pw"),
    "ctrl_z_at_line_start": settings("Server Name=before", "\x1aServer Name=after", "Password=after"),
    "ctrl_z_inside_line": settings("Server Name=ho\x1ast", "Password=pw"),
    "lone_cr": b"Server Name=a\rb\r\nPassword=\r\r\n\r",
    "empty": b"",
    "short_lines": settings("Server Name=", "Password=", "User Name", "Database Name="),
    # A CR inside a key is not part of the line, so the key is still found.
    "cr_inside_key": b"Serv\rer Name=host\r\nPass\rword=pw\n",
    # A line longer than the reader's pieces, with a key across the edge.
    "long_line": settings("Password=pw" + "x" * 4080 + "Server Name=far", "User Name=u"),
}


def write(target, seeds):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    write("fuzz_locator", LOCATOR)
    write("fuzz_settings", SETTINGS)
