#!/usr/bin/env python3
"""An independent decoder of sealed files, written from docs/sealed-format.md alone (Python's
zlib and hashlib, and the cryptography package). Run with the fixture folders: it restores every
NAME.sealed.EXT and compares it with NAME.clear.EXT, and checks the document's known answers.
Exits 1 on the first difference, so the document and the code cannot drift apart."""

import hashlib
import pathlib
import struct
import sys
import zlib

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

FIXTURE_PASSWORD = "vault fixture"


class NotSealed(Exception):
    pass


class Damaged(Exception):
    pass


class WrongPassword(Exception):
    pass


def u16(data, at, order):
    if at < 0 or at + 2 > len(data):
        raise IndexError(at)
    return struct.unpack_from(order + "H", data, at)[0]


def u32(data, at, order):
    if at < 0 or at + 4 > len(data):
        raise IndexError(at)
    return struct.unpack_from(order + "I", data, at)[0]


# 1, 2: the payload ----------------------------------------------------------------------------

def unseal(payload, password):
    if payload[:4] != b"XTLV":
        raise NotSealed()
    if len(payload) < 8:
        raise Damaged("header cut")
    version = u32(payload, 4, "<")
    if version == 1:
        if len(payload) < 12:
            raise Damaged("header cut")
        fill = u32(payload, 8, "<")
        start = 12 if fill == 0xFFFFFFFF else 12 + fill
        if start > len(payload):
            raise Damaged("fill past the end")
        cipher, clear_length = payload[start:], None
    elif version in (2, 3):
        if len(payload) < 24:
            raise Damaged("header cut")
        fill, clear_length, cipher_length, checksum = struct.unpack_from("<IIII", payload, 8)
        if 24 + fill + cipher_length != len(payload):
            raise Damaged("lengths do not add up")
        cipher = payload[24 + fill:]
        if zlib.crc32(payload[:20] + cipher) != checksum:
            raise Damaged("checksum")
    else:
        raise Damaged("version %d" % version)
    if not cipher or len(cipher) % 16:
        raise Damaged("not whole blocks")

    key = hashlib.pbkdf2_hmac("sha1", password.encode("utf-8"), b"kelpDust", 1000, 16)
    decryptor = Cipher(algorithms.AES(key), modes.CBC(b"Vaultshot sealIV")).decryptor()
    padded = decryptor.update(cipher) + decryptor.finalize()
    try:
        unpadder = padding.PKCS7(128).unpadder()
        compressed = unpadder.update(padded) + unpadder.finalize()
        inflater = zlib.decompressobj()
        clear = inflater.decompress(compressed)
    except (ValueError, zlib.error):
        raise WrongPassword()
    if not inflater.eof:
        raise WrongPassword()
    limit = clear_length if clear_length is not None else len(payload)
    if len(clear) > limit or (clear_length is not None and len(clear) != clear_length):
        raise WrongPassword()
    return clear


# 3: JPEG --------------------------------------------------------------------------------------

def jpeg_segments(data, start):
    """(marker, body start, end) of each segment up to and with the first start of scan."""
    at = start
    while at + 4 <= len(data):
        marker, length = struct.unpack_from(">HH", data, at)
        end = at + 2 + length
        if length < 2 or end > len(data):
            return
        yield marker, at + 4, end
        if marker == 0xFFDA:
            return
        at = end


def thumbnail_region(body):
    """(offset in the APP1 body, length) of the EXIF thumbnail's scan data, or None."""
    if body[:6] != b"Exif\0\0":
        return None
    tiff = body[6:]
    if len(tiff) < 2:
        return None
    mark = tiff[:2]
    if mark not in (b"MM", b"II"):
        raise ValueError("EXIF of unknown byte order: the file is refused")
    order = ">" if mark == b"MM" else "<"
    try:
        ifd0 = u32(tiff, 4, order)
        ifd0_next = ifd0 + 2 + 12 * u16(tiff, ifd0, order)
        ifd1 = u32(tiff, ifd0_next, order)
        if ifd1 == 0:
            return None
        offset = length = 0
        entry = ifd1 + 2
        for _ in range(u16(tiff, ifd1, order)):
            if entry + 12 > len(tiff):
                return None
            tag = u16(tiff, entry, order)
            if tag == 0x0201:
                offset = u32(tiff, entry + 8, order)
            elif tag == 0x0202:
                length = u32(tiff, entry + 8, order)
            entry += 12
    except IndexError:
        return None
    structure_end = max(8, ifd0_next + 4, entry)
    if offset == 0 or length == 0:
        return None
    scan = None
    for marker, _, end in jpeg_segments(tiff, offset + 2):
        if marker == 0xFFDA:
            scan = end
    if scan is None or scan >= len(tiff) - 2 or structure_end > scan:
        return None
    return 6 + scan, len(tiff) - 2 - scan


def descramble(data, start, length):
    region = data[start:start + length]
    data[start:start + length] = bytes(255 - byte for byte in reversed(region))


def split_pieces(clear):
    count = u32(clear, 0, "<")
    lengths = [u32(clear, 4 + 4 * i, "<") for i in range(count)]
    pieces, at = [], 4 + 4 * count
    for length in lengths:
        if at + length > len(clear):
            raise Damaged("pieces past the end")
        pieces.append(clear[at:at + length])
        at += length
    if at != len(clear):
        raise Damaged("bytes after the pieces")
    return pieces


def put_previews_back(out, data_start, previews, seal_id):
    """Each stand-in of this payload found before the data start gets its original back."""
    placed = set()
    at = out.find(b"VLTP", 0, data_start)
    last_end = 0
    while at >= 0:
        start = at - 6
        if start >= last_end and out[start:start + 4] == b"\xff\xd8\xff\xfe" and at + 14 <= data_start:
            index, length, stand_in_id = struct.unpack_from(">HII", out, at + 4)
            if (length >= 22 and start + length <= data_start and index < len(previews) and stand_in_id == seal_id
                    and index not in placed and len(previews[index]) == length):
                out[start:start + length] = previews[index]
                placed.add(index)
                last_end = start + length
        at = out.find(b"VLTP", at + 1, data_start)
    return len(previews) - len(placed)


def restore_jpeg(data, password):
    if data[:2] != b"\xff\xd8":
        raise NotSealed()
    out = bytearray(data)
    data_start = None
    app1_bodies = []
    for marker, body, end in jpeg_segments(data, 2):
        if marker == 0xFFE1:
            app1_bodies.append((body, end))
        if marker == 0xFFDA and end <= len(data) - 2:
            data_start = end
    if data_start is None:
        raise NotSealed()
    region = data[data_start:len(data) - 2]
    payload = region if region[:4] == b"XTLV" else region[10:]
    if payload[:4] != b"XTLV":
        raise NotSealed()
    clear = unseal(payload, password)
    version = u32(payload, 4, "<")
    if version == 3:
        pieces = split_pieces(clear)
        put_previews_back(out, data_start, pieces[1:], u32(payload, 20, "<"))
        return bytes(out[:data_start]) + pieces[0]
    for body, end in app1_bodies:
        region = thumbnail_region(data[body:end])
        if region:
            descramble(out, body + region[0], region[1])
    return bytes(out[:data_start]) + clear + (b"\xff\xd9" if version == 1 else b"")


# 4: PNG ---------------------------------------------------------------------------------------

def png_chunks(data):
    """(start, type, data) of every whole chunk, and where they end."""
    chunks, at = [], 8
    while at + 8 <= len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        if at + 8 == len(data) or at + 12 + length > len(data):
            break
        chunks.append((at, kind, data[at + 8:at + 8 + length]))
        at += 12 + length
    return chunks, at


def chunk_bytes(kind, body, crc=None):
    if crc is None:
        crc = zlib.crc32(kind + body)
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)


def restore_png(data, password):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise NotSealed()
    chunks, end = png_chunks(data)
    pieces = [body for _, kind, body in chunks if kind == b"vlSd"]
    if pieces:
        payload = b"".join(pieces)
        if payload[:4] != b"XTLV":
            raise Damaged("vlSd chunks without a payload")
        image = unseal(payload, password)
        out, placed = bytearray(), False
        first = min(start for start, kind, _ in chunks if kind in (b"IDAT", b"vlSd"))
        out += data[:first]
        for start, kind, body in chunks:
            if start < first:
                continue
            if kind in (b"IDAT", b"vlSd"):
                if not placed:
                    out += image
                    placed = True
                continue
            out += data[start:start + 12 + len(body)]
        return bytes(out + data[end:])
    for start, kind, body in chunks:
        if kind != b"IDAT":
            continue
        if body[:4] != b"XTLV":
            raise NotSealed()
        clear = unseal(body, password)
        stored = u32(data, start + 8 + len(body), ">")
        error = stored ^ zlib.crc32(kind + body)
        restored = chunk_bytes(kind, clear, zlib.crc32(kind + clear) ^ error)
        return data[:start] + restored + data[start + 12 + len(body):]
    raise NotSealed()


# 5: TIFF -------------------------------------------------------------------------------------

TYPE_SIZES = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 6: 1, 7: 1, 8: 2, 9: 4, 10: 8, 11: 4, 12: 8, 13: 4}


def tiff_ifd(data, at, order):
    """{tag: (type, count, value field position)} of the IFD at `at`, in entry order, and the
    next IFD's offset."""
    count = u16(data, at, order)
    entries = {}
    for index in range(count):
        field = at + 2 + 12 * index
        tag, kind, number = struct.unpack_from(order + "HHI", data, field)
        entries.setdefault(tag, (kind, number, field + 8))
    return entries, u32(data, at + 2 + 12 * count, order)


def tiff_values(data, entry, order):
    kind, number, field = entry
    width = TYPE_SIZES[kind]
    at = field if width * number <= 4 else u32(data, field, order)
    return [u16(data, at + 2 * i, order) if width == 2 else u32(data, at + 4 * i, order) for i in range(number)]


def tiff_blocks(data, ifd0, order):
    """Every block of image data in walk order: each IFD's strips, tiles and JPEG thumbnail,
    then its SubIFDs depth first, then the next IFD; an IFD met again is skipped."""
    blocks, seen = [], set()

    def walk(offset, depth):
        while offset and offset not in seen:
            seen.add(offset)
            entries, following = tiff_ifd(data, offset, order)
            for offsets_tag, counts_tag in ((273, 279), (324, 325), (513, 514)):
                if offsets_tag in entries and counts_tag in entries:
                    offsets = tiff_values(data, entries[offsets_tag], order)
                    counts = tiff_values(data, entries[counts_tag], order)
                    if offsets == [0]:
                        continue
                    blocks.extend((o, c) for o, c in zip(offsets, counts) if c and (o, c) not in blocks)
            if 330 in entries and depth < 4 and TYPE_SIZES[entries[330][0]] == 4:
                for sub in tiff_values(data, entries[330], order):
                    walk(sub, depth + 1)
            offset = following

    walk(ifd0, 0)
    return blocks


def restore_tiff_first_form(data, password, order, ifd0):
    entries, _ = tiff_ifd(data, ifd0, order)
    offsets = tiff_values(data, entries[273], order)
    counts = tiff_values(data, entries[279], order)
    strips = b"".join(data[offset:offset + length] for offset, length in zip(offsets, counts))
    excess = entries.get(0xF3B9)
    excess_at = None
    if excess:
        excess_at = excess[2] if excess[1] <= 4 else u32(data, excess[2], order)
        strips += data[excess_at:excess_at + excess[1]]
    clear = unseal(strips, password)
    if len(clear) != sum(counts):
        raise Damaged("the clear bytes do not fill the strips")

    out = bytearray(data)
    shift = lambda offset: offset
    if excess:
        count = u16(data, ifd0, order)
        ifd_end = ifd0 + 2 + 12 * count + 4
        moved_end = excess_at if excess[1] > 4 else len(data)
        out = bytearray(data[:excess[2] - 8] + data[ifd_end - 4:ifd_end] + data[ifd_end:moved_end])
        struct.pack_into(order + "H", out, ifd0, count - 1)
        shift = lambda offset: offset - 12 if offset >= ifd_end else offset
        for tag, (kind, number, field) in entries.items():
            if tag != 0xF3B9 and TYPE_SIZES.get(kind, 0) * number > 4 and kind != 13:
                struct.pack_into(order + "I", out, field, shift(u32(data, field, order)))
        width = TYPE_SIZES[entries[273][0]]
        offsets_at = entries[273][2] if width * len(offsets) <= 4 else u32(data, entries[273][2], order)
        for index, offset in enumerate(offsets):
            struct.pack_into(order + ("H" if width == 2 else "I"), out, shift(offsets_at) + width * index, shift(offset))
    done = 0
    for offset, length in zip(offsets, counts):
        out[shift(offset):shift(offset) + length] = clear[done:done + length]
        done += length
    return bytes(out)


def restore_tiff(data, password):
    order = {b"II": "<", b"MM": ">"}.get(data[:2])
    if order is None or u16(data, 2, order) != 42:
        raise NotSealed()
    ifd0 = u32(data, 4, order)
    entries, _ = tiff_ifd(data, ifd0, order)
    if 0xF3B9 in entries:
        return restore_tiff_first_form(data, password, order, ifd0)
    blocks = tiff_blocks(data, ifd0, order)
    payload = b"".join(data[offset:offset + length] for offset, length in blocks)
    grown = 0xF3BA in entries
    if grown:
        kind, number, field = entries[0xF3BA]
        at = field if number <= 4 else u32(data, field, order)
        payload += data[at:at + number]
    if payload[:4] != b"XTLV":
        raise NotSealed()
    if u32(payload, 4, "<") == 1:
        return restore_tiff_first_form(data, password, order, ifd0)
    clear = unseal(payload, password)
    if len(clear) != sum(length for _, length in blocks):
        raise Damaged("the clear bytes do not fill the blocks")
    out = bytearray(data)
    done = 0
    for offset, length in blocks:
        out[offset:offset + length] = clear[done:done + length]
        done += length
    if grown:
        struct.pack_into(order + "I", out, 4, u32(data, entries[0xF3BB][2], order))
        del out[u32(data, entries[0xF3BC][2], order):]
    return bytes(out)


def seal_version2(clear, password):
    """A version 2 payload with room 0, built as the document says, to check its known answer."""
    key = hashlib.pbkdf2_hmac("sha1", password.encode("utf-8"), b"kelpDust", 1000, 16)
    padder = padding.PKCS7(128).padder()
    padded = padder.update(zlib.compress(clear, 9)) + padder.finalize()
    encryptor = Cipher(algorithms.AES(key), modes.CBC(b"Vaultshot sealIV")).encryptor()
    cipher = encryptor.update(padded) + encryptor.finalize()
    header = b"XTLV" + struct.pack("<IIII", 2, 0, len(clear), len(cipher))
    return header + struct.pack("<I", zlib.crc32(header + cipher)) + cipher


# The test -------------------------------------------------------------------------------------

RESTORERS = {".jpg": restore_jpeg, ".png": restore_png, ".tif": restore_tiff, ".bin": unseal}


def check(condition, message):
    if not condition:
        print("FAIL:", message)
        sys.exit(1)


def check_raises(error, call, message):
    try:
        call()
    except error:
        return
    check(False, message)


def main(folders):
    count = 0
    for folder in map(pathlib.Path, folders):
        for sealed in sorted(folder.glob("*.sealed.*")):
            clear = sealed.with_name(sealed.name.replace(".sealed.", ".clear."))
            restore = RESTORERS[sealed.suffix]
            restored = restore(sealed.read_bytes(), FIXTURE_PASSWORD)
            check(restored == clear.read_bytes(), "%s does not restore to %s" % (sealed, clear.name))
            check_raises(WrongPassword, lambda: restore(sealed.read_bytes(), "wrong"), "%s: wrong password" % sealed)
            count += 1

    known = bytes.fromhex("58544c5601000000ffffffff351870c24cc0e176590ee037965bc0973d31a442cb95ef890958c95d1e33e8a8")
    check(unseal(known, "secret") == b"Vaultshot format 1", "the version 1 known answer")
    check(hashlib.pbkdf2_hmac("sha1", b"secret", b"kelpDust", 1000, 16).hex() == "28aa84355b2b4efe50de81d072b7b099",
          "the key known answer")
    pinned = hashlib.sha256(seal_version2(b"v" * 4096, "secret")).hexdigest()
    check(pinned == "7b3b2220f57bcc3fbbd3f6e960260da788585cf0f5685b04ad2311a9630cea3e", "the version 2 known answer")
    second = (pathlib.Path(folders[1]) / "payload-text.sealed.bin").read_bytes()
    flipped = bytearray(second)
    flipped[30] ^= 1
    check_raises(Damaged, lambda: unseal(bytes(flipped), FIXTURE_PASSWORD), "a flipped ciphertext byte is damage")
    check_raises(Damaged, lambda: unseal(second[:-16], FIXTURE_PASSWORD), "a cut payload is damage")
    print("restored %d sealed files byte for byte" % count)


if __name__ == "__main__":
    main(sys.argv[1:])
