#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Klangfeld developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws Klangfeld's pictures into resources/.

Makes the globe behind the listening board (globe.png, 300 x 272 with alpha),
the five rating movies stars1.gif ... stars5.gif (430 x 240, looping
shimmer over one to five gold stars) and the program's icon
(icons/icon.svg and icons/icon-<n>.png in the desktop's usual sizes).
Needs Pillow (Debian: python3-pil).
Re-run from the repository root after changing a drawing:

    python3 tools/make_resources.py

The output is the same, byte for byte, on every run with the same Pillow.
"""

import math
import sys
from pathlib import Path

try:
    from PIL import Image, ImageChops, ImageDraw, ImageFilter
except ImportError:
    sys.exit("make_resources.py needs Pillow: apt-get install python3-pil "
             "(and run it with the system's /usr/bin/python3)")

RESOURCES = Path(__file__).resolve().parent.parent / "resources"

# Drawings are made this many times larger and scaled down, for smooth edges.
SUPERSAMPLE = 3

# --- Globe ------------------------------------------------------------------

GLOBE_SIZE = (300, 272)
# The window hides the lowest 20 pixels, so the sphere sits a little high.
GLOBE_CENTRE = (152.0, 128.0)
GLOBE_RADIUS = 116.0
GLOW_WIDTH = 14.0
# Longitude and latitude at the middle of the visible face: Europe and Africa.
VIEW_LON, VIEW_LAT = 12.0, 22.0
GRID_STEP_DEG = 30.0
GRID_HALF_WIDTH_DEG = 0.45

# Everything stays dark so that white lettering on top remains readable.
OCEAN_SHADOW = (3, 10, 24)
OCEAN_LIT = (14, 48, 84)
LAND_SHADOW = (6, 20, 24)
LAND_LIT = (28, 78, 82)
GRID_COLOUR = (70, 150, 185)
RIM_COLOUR = (40, 130, 175)
GLOW_COLOUR = (30, 115, 165)
LIGHT = (-0.45, -0.55, 0.70)  # screen axes: x right, y down, z to the viewer

# Coarse coastlines as (longitude, latitude) outlines; only the shapes on the
# visible face matter, and at this size a few degrees of error do not show.
CONTINENTS = [
    # Africa
    [(-17, 21), (-17, 15), (-13, 8.5), (-8, 4.5), (-3, 5), (6, 4), (9.5, 4),
     (9.5, 1), (12, -5), (13.5, -12), (12, -17), (15, -27), (18, -33),
     (20, -35), (26, -34), (32, -29), (35, -24), (40, -16), (40, -10),
     (39, -5), (41, -1), (48, 5), (51, 11), (44, 11), (43, 12.5), (39, 16),
     (37, 21), (34, 27), (32.5, 30), (30, 31), (25, 32), (20, 31),
     (15, 32.5), (11, 33.5), (10, 37), (3, 36.8), (-2, 35), (-6, 35.8),
     (-9.5, 30), (-13, 27.5)],
    # Madagascar
    [(44, -25), (47, -25), (50, -15), (49, -12), (44, -16), (43.5, -22)],
    # Eurasia, around the Mediterranean, Baltic and Black Sea
    [(-5.6, 36), (-9, 37), (-9.5, 43), (-2, 43.5), (-1.5, 46.5), (-4.5, 48),
     (-1, 49.5), (2, 51), (4, 52), (8, 53.7), (8.5, 57), (10.5, 57.6),
     (10, 54.5), (14, 54), (21, 55), (21.5, 57.5), (24, 57.5), (23.5, 59.3),
     (30, 60), (23, 60), (21.5, 61.5), (25, 65), (22, 65.8), (17.5, 62.5),
     (18.5, 60), (16.5, 57), (14.5, 55.5), (12.5, 56), (11, 58.5), (8, 58),
     (5.5, 59), (5, 62), (10, 64), (14, 67.5), (19, 70), (25, 71), (31, 70),
     (33, 69), (41, 67), (40, 64.5), (44, 66), (53, 68), (60, 69), (70, 73),
     (80, 73), (100, 76), (120, 73), (140, 72), (160, 70), (170, 65),
     (160, 60), (140, 55), (135, 45), (128, 40), (121, 30), (110, 20),
     (106, 10), (100, 13), (100, 4), (104, 1.5), (98, 8), (98, 16), (94, 17),
     (91, 22), (86, 20), (80, 15), (77, 8), (73, 17), (72, 21), (67, 24.5),
     (61, 25), (57, 26), (54, 27), (50, 29.5), (48, 30), (50, 26),
     (51.5, 24.5), (56, 25.5), (59.8, 22.5), (57, 19), (52, 16), (45, 13),
     (43.5, 12.8), (42.5, 15), (39, 21), (35, 28), (34.5, 29.5), (33.5, 31),
     (34.5, 31.5), (35.8, 34.5), (36, 36.5), (30, 36.3), (27, 37),
     (26.2, 39.5), (29, 41), (35, 42), (41.5, 41.5), (41.5, 42), (38, 44.5),
     (33.5, 44.5), (30.5, 46.5), (29, 44.8), (28, 42), (29, 41.2),
     (26, 40.8), (23, 40.5), (22.5, 37), (21, 38.5), (19.5, 40.5), (19, 42),
     (15.5, 44), (13.5, 45.7), (12.3, 45.3), (12.5, 44), (16, 41.5),
     (18.5, 40), (16.5, 39), (15.8, 38), (15.5, 40), (12.5, 41.5),
     (10.5, 43), (8.5, 44.3), (5, 43.3), (3, 43), (3.2, 41.8), (0.5, 40.5),
     (-0.5, 38.8), (-2, 36.7)],
    # Great Britain, Ireland, Iceland, Greenland
    [(-5.5, 50), (1.5, 51), (1.7, 52.8), (0, 53.5), (-1.5, 55.5), (-2, 57.5),
     (-4, 58.6), (-5.5, 58.3), (-6, 56.5), (-4.8, 54.8), (-3, 54),
     (-4.5, 53.3), (-4.5, 51.7)],
    [(-6, 52), (-6, 54), (-7.5, 55.2), (-10, 54.2), (-10, 51.6)],
    [(-22.5, 64), (-14, 64.5), (-13.5, 65.8), (-16, 66.5), (-22, 66.3),
     (-24, 65.5)],
    [(-73, 78), (-60, 82), (-30, 83), (-20, 81), (-18, 77), (-22, 70),
     (-32, 68), (-40, 65), (-43, 60), (-48, 61), (-53, 66), (-56, 72),
     (-66, 76)],
    # Sicily, Sardinia with Corsica
    [(12.5, 38), (15.5, 38.2), (15, 36.7)],
    [(8.2, 41), (9.6, 42.5), (9.8, 39), (8.4, 38.9)],
    # South America
    [(-77, 8), (-72, 12), (-62, 10.5), (-52, 5), (-50, 0), (-44, -2.5),
     (-35, -5), (-35, -9), (-39, -13), (-40, -20), (-44, -23), (-48, -26),
     (-53, -34), (-58, -34.5), (-57, -38), (-62, -39), (-65, -42),
     (-65, -47), (-68, -50), (-69, -53), (-68.5, -55), (-74, -52),
     (-75, -46), (-73.5, -40), (-71.5, -30), (-70, -18), (-76, -14),
     (-81, -5), (-80, -1), (-77.5, 4), (-77.5, 7)],
    # North America
    [(-81, 25.2), (-82.5, 27.5), (-84, 30), (-90, 29.5), (-97, 26),
     (-97.5, 21), (-95, 18.5), (-91, 18.5), (-90.5, 21), (-87, 21.5),
     (-88, 16), (-83.5, 15), (-83.5, 11), (-79.5, 9), (-77.5, 8.5),
     (-80, 7.5), (-86, 11), (-92, 14.5), (-105, 20), (-110, 23.5),
     (-117, 32), (-124, 40), (-124, 48), (-135, 58), (-150, 60), (-165, 62),
     (-165, 68), (-156, 71), (-140, 70), (-125, 70), (-110, 68),
     (-95, 68.5), (-85, 69), (-82, 66), (-88, 64), (-93, 61), (-94, 58.5),
     (-88, 56), (-82, 52.5), (-79, 55), (-77, 60), (-78, 62.5), (-72, 61),
     (-65, 60), (-61, 56), (-56, 52), (-59, 48), (-64, 49), (-70, 47),
     (-66, 44.5), (-70, 43), (-70, 41.5), (-74, 40.5), (-76, 37), (-76, 35),
     (-81, 31.5), (-80, 27), (-80, 25.5)],
]
INLAND_SEAS = [
    # Caspian Sea
    [(47, 44.5), (50, 46.5), (53, 46.5), (53.5, 42), (52.5, 41), (53, 38),
     (54, 37), (50, 37), (49, 38.5), (49.5, 40.5), (47.5, 43)],
]

MAP_PX_PER_DEG = 4


def land_map():
    """Equirectangular land mask, 255 on land, with slightly soft coasts."""
    scale = MAP_PX_PER_DEG
    mask = Image.new("L", (360 * scale, 180 * scale), 0)
    draw = ImageDraw.Draw(mask)

    def to_map(outline):
        return [((lon + 180) * scale, (90 - lat) * scale) for lon, lat in outline]

    for outline in CONTINENTS:
        draw.polygon(to_map(outline), fill=255)
    for outline in INLAND_SEAS:
        draw.polygon(to_map(outline), fill=0)
    return mask.filter(ImageFilter.GaussianBlur(2))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def normalised(v):
    length = math.sqrt(sum(c * c for c in v))
    return tuple(c / length for c in v)


def grid_closeness(lat, lon):
    """1 on a grid line, falling to 0 one line width away from it."""
    lat_off = abs((lat + GRID_STEP_DEG / 2) % GRID_STEP_DEG - GRID_STEP_DEG / 2)
    lon_off = abs((lon + GRID_STEP_DEG / 2) % GRID_STEP_DEG - GRID_STEP_DEG / 2)
    # Meridians meet at the poles; measure their distance along the ground.
    lon_off *= math.cos(math.radians(lat))
    nearest = min(lat_off, lon_off)
    return max(0.0, 1.0 - nearest / GRID_HALF_WIDTH_DEG)


def sphere_colour(nx, ny, nz, land):
    """Colour of the globe's surface at the unit normal (nx, ny, nz)."""
    view_lat = math.radians(VIEW_LAT)
    # Turn the screen normal into geographic coordinates (y up on the globe).
    up = -ny
    lat = math.degrees(math.asin(max(-1.0, min(1.0,
                       up * math.cos(view_lat) + nz * math.sin(view_lat)))))
    lon = VIEW_LON + math.degrees(math.atan2(
        nx, nz * math.cos(view_lat) - up * math.sin(view_lat)))
    lon = (lon + 180.0) % 360.0 - 180.0

    light = normalised(LIGHT)
    diffuse = max(0.0, nx * light[0] + ny * light[1] + nz * light[2])
    shade = 0.12 + 0.88 * diffuse

    map_x = min(int((lon + 180) * MAP_PX_PER_DEG), 360 * MAP_PX_PER_DEG - 1)
    map_y = min(int((90 - lat) * MAP_PX_PER_DEG), 180 * MAP_PX_PER_DEG - 1)
    landness = land[map_x, map_y] / 255.0

    ocean = mix(OCEAN_SHADOW, OCEAN_LIT, shade)
    ground = mix(LAND_SHADOW, LAND_LIT, shade)
    colour = mix(ocean, ground, landness)

    # Grid lines fade on the night side and towards the edge.
    grid = grid_closeness(lat, lon) * (0.18 + 0.22 * shade) * nz ** 0.5
    colour = mix(colour, GRID_COLOUR, grid)

    # Atmosphere: a cool rim of light, brighter on the sunny side.
    rim = (1.0 - nz) ** 3 * (0.35 + 0.45 * diffuse)
    colour = mix(colour, RIM_COLOUR, min(1.0, rim))

    # A broad, faint sheen where the light reflects towards the viewer.
    half = normalised((light[0], light[1], light[2] + 1.0))
    sheen = max(0.0, nx * half[0] + ny * half[1] + nz * half[2]) ** 24
    return tuple(min(255.0, c + 38.0 * sheen) for c in colour)


def glow(distance_outside):
    """Alpha (0..1) of the haze around the globe at a distance from its edge."""
    t = distance_outside / GLOW_WIDTH
    return 0.0 if t >= 1.0 else 0.6 * (1.0 - t) ** 2.2


def make_globe():
    s = SUPERSAMPLE
    width, height = GLOBE_SIZE[0] * s, GLOBE_SIZE[1] * s
    cx, cy = GLOBE_CENTRE[0] * s, GLOBE_CENTRE[1] * s
    radius = GLOBE_RADIUS * s
    land = land_map().load()

    image = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    pixels = image.load()
    reach = radius + GLOW_WIDTH * s
    for y in range(max(0, int(cy - reach)), min(height, int(cy + reach) + 1)):
        dy = (y + 0.5 - cy) / radius
        for x in range(max(0, int(cx - reach)), min(width, int(cx + reach) + 1)):
            dx = (x + 0.5 - cx) / radius
            r2 = dx * dx + dy * dy
            if r2 < 1.0:
                colour = sphere_colour(dx, dy, math.sqrt(1.0 - r2), land)
                pixels[x, y] = tuple(round(c) for c in colour) + (255,)
            else:
                alpha = glow((math.sqrt(r2) - 1.0) * GLOBE_RADIUS)
                if alpha > 0.0:
                    pixels[x, y] = GLOW_COLOUR + (round(255 * alpha),)
    return image.resize(GLOBE_SIZE, Image.Resampling.LANCZOS)


# --- Star movies ------------------------------------------------------------

MOVIE_SIZE = (430, 240)
STAR_OUTER = 36.0
STAR_INNER = STAR_OUTER * 0.45
STAR_PITCH = 84.0
# Left-aligned row, kept in the upper part: the window hides the lowest 20 px.
FIRST_STAR_CENTRE = (STAR_OUTER + 11.0, 100.0)
STAR_TILE = 112  # square tile, at 1x, that holds one star with its glow

GOLD_DARK = (150, 88, 8)
GOLD_LIGHT = (255, 222, 96)
GOLD_EDGE = (110, 62, 0)
GOLD_GLOW = (255, 170, 30)
SHIMMER_COLOUR = (255, 244, 200)

FRAME_COUNT = 16
FRAME_MS = 70
REST_MS = 1400  # the last frame holds still before the next sweep
SHIMMER_SIGMA = 11.0
SHIMMER_SLANT = 0.45  # the band leans: x + slant * y is constant along it


def star_points(cx, cy, outer, inner):
    points = []
    for i in range(10):
        angle = math.radians(-90 + 36 * i)
        r = outer if i % 2 == 0 else inner
        points.append((cx + r * math.cos(angle), cy + r * math.sin(angle)))
    return points


def facet_colour(centre, p, q, height):
    """Colour of one bevelled facet (centre raised by height) of the star."""
    a = (p[0] - centre[0], p[1] - centre[1], -height)
    b = (q[0] - centre[0], q[1] - centre[1], -height)
    normal = normalised((a[1] * b[2] - a[2] * b[1],
                         a[2] * b[0] - a[0] * b[2],
                         a[0] * b[1] - a[1] * b[0]))
    if normal[2] < 0:
        normal = tuple(-c for c in normal)
    light = normalised(LIGHT)
    diffuse = max(0.0, sum(n * l for n, l in zip(normal, light)))
    return tuple(round(c) for c in mix(GOLD_DARK, GOLD_LIGHT, diffuse ** 1.6))


def make_star_tile():
    """One bevelled gold star on black, and its shape as a mask."""
    s = SUPERSAMPLE
    size = STAR_TILE * s
    centre = (size / 2, size / 2)
    outline = star_points(*centre, STAR_OUTER * s, STAR_INNER * s)

    shape = Image.new("L", (size, size), 0)
    ImageDraw.Draw(shape).polygon(outline, fill=255)

    halo = shape.filter(ImageFilter.GaussianBlur(7 * s))
    tile = Image.new("RGB", (size, size), (0, 0, 0))
    tile.paste(GOLD_GLOW, mask=halo.point(lambda v: v * 45 // 100))

    body = Image.new("RGB", (size, size), GOLD_EDGE)
    draw = ImageDraw.Draw(body)
    height = STAR_OUTER * s * 0.35
    for i in range(10):
        p, q = outline[i], outline[(i + 1) % 10]
        draw.polygon([centre, p, q], fill=facet_colour(centre, p, q, height))
    # A thin darker rim keeps the points crisp against the glow.
    inset = ImageChops.subtract(shape, shape.filter(ImageFilter.MinFilter(2 * s + 1)))
    body.paste(GOLD_EDGE, mask=inset.point(lambda v: v * 70 // 100))
    tile.paste(body, mask=shape)

    return (tile.resize((STAR_TILE, STAR_TILE), Image.Resampling.LANCZOS),
            shape.resize((STAR_TILE, STAR_TILE), Image.Resampling.LANCZOS))


def star_centres(count):
    x0, y0 = FIRST_STAR_CENTRE
    return [(x0 + i * STAR_PITCH, y0) for i in range(count)]


def star_row(count, tile, shape):
    row = Image.new("RGB", MOVIE_SIZE, (0, 0, 0))
    mask = Image.new("L", MOVIE_SIZE, 0)
    half = STAR_TILE // 2
    for cx, cy in star_centres(count):
        corner = (round(cx) - half, round(cy) - half)
        # Neighbouring tiles overlap; keep the brighter pixel so no glow is cut.
        placed_tile = Image.new("RGB", MOVIE_SIZE, (0, 0, 0))
        placed_tile.paste(tile, corner)
        row = ImageChops.lighter(row, placed_tile)
        placed_shape = Image.new("L", MOVIE_SIZE, 0)
        placed_shape.paste(shape, corner)
        mask = ImageChops.lighter(mask, placed_shape)
    return row, mask


def shimmer_band(offset):
    """Leaning band of light whose middle lies where x + slant * y == offset."""
    band = Image.new("L", MOVIE_SIZE, 0)
    width, height = MOVIE_SIZE
    band.putdata([
        round(255 * math.exp(-((x + SHIMMER_SLANT * y - offset) / SHIMMER_SIGMA) ** 2 / 2))
        for y in range(height) for x in range(width)])
    return band


def twinkle(size, strength):
    """Four-pointed glint on black, brightness by strength (0..1)."""
    s = SUPERSAMPLE
    big = size * s
    glint = Image.new("L", (big, big), 0)
    draw = ImageDraw.Draw(glint)
    c = big / 2
    reach = c * (0.35 + 0.65 * strength)
    waist = 1.2 * s
    draw.polygon([(c, c - reach), (c + waist, c), (c, c + reach), (c - waist, c)], fill=255)
    draw.polygon([(c - reach, c), (c, c - waist), (c + reach, c), (c, c + waist)], fill=255)
    glint = ImageChops.lighter(glint, glint.filter(ImageFilter.GaussianBlur(2 * s)))
    glint = glint.resize((size, size), Image.Resampling.LANCZOS)
    return glint.point(lambda v: round(v * strength))


def sweep_offsets(count):
    """Band positions for the moving frames: from before the first star
    to past the last one."""
    centres = star_centres(count)
    y = centres[0][1]
    start = centres[0][0] - STAR_OUTER + SHIMMER_SLANT * y - 2 * SHIMMER_SIGMA
    end = centres[-1][0] + STAR_OUTER + SHIMMER_SLANT * y + 2 * SHIMMER_SIGMA
    steps = FRAME_COUNT - 1
    return [start + (end - start) * i / (steps - 1) for i in range(steps)]


def star_frames(count, tile, shape):
    row, mask = star_row(count, tile, shape)
    frames = []
    for offset in sweep_offsets(count):
        light = ImageChops.multiply(shimmer_band(offset), mask).point(lambda v: v * 70 // 100)
        frame = Image.composite(Image.new("RGB", MOVIE_SIZE, SHIMMER_COLOUR), row, light)
        add_twinkles(frame, count, offset)
        frames.append(frame)
    frames.append(row)  # resting frame
    return frames


def add_twinkles(frame, count, offset):
    """A glint flashes on each star's upper right point as the band passes it."""
    glint_size = 30
    for cx, cy in star_centres(count):
        angle = math.radians(-18)
        gx = cx + STAR_OUTER * 0.78 * math.cos(angle)
        gy = cy + STAR_OUTER * 0.78 * math.sin(angle)
        distance = (gx + SHIMMER_SLANT * gy - offset) / (SHIMMER_SIGMA * 1.3)
        strength = math.exp(-distance * distance / 2)
        if strength < 0.05:
            continue
        glint = twinkle(glint_size, strength)
        corner = (round(gx) - glint_size // 2, round(gy) - glint_size // 2)
        region = frame.crop((*corner, corner[0] + glint_size, corner[1] + glint_size))
        white = Image.new("RGB", region.size, (255, 255, 245))
        frame.paste(Image.composite(white, region, glint), corner)


def shared_palette(frames):
    """One palette for every frame, with exact black for the background."""
    strip = Image.new("RGB", (MOVIE_SIZE[0], MOVIE_SIZE[1] * len(frames)))
    for i, frame in enumerate(frames):
        strip.paste(frame, (0, i * MOVIE_SIZE[1]))
    colours = strip.quantize(254, method=Image.Quantize.MEDIANCUT).getpalette()[:254 * 3]
    palette = Image.new("P", (1, 1))
    palette.putpalette([0, 0, 0, 255, 255, 255] + colours)
    return palette


def save_movie(frames, path):
    palette = shared_palette(frames)
    indexed = [f.quantize(palette=palette, dither=Image.Dither.NONE) for f in frames]
    durations = [FRAME_MS] * (len(frames) - 1) + [REST_MS]
    indexed[0].save(path, save_all=True, append_images=indexed[1:],
                    duration=durations, loop=0, optimize=False, disposal=1)


# --- Icon -------------------------------------------------------------------

# The icon is a short list of shapes on a 512 x 512 canvas, so that the SVG
# and the PNGs show the same picture: a globe crossed by a red sound wave,
# with gold stars above it, on the window's black.
ICON_CANVAS = 512
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
# Below this size the globe's grid and the small stars would only blur.
ICON_DETAIL_MIN_SIZE = 32

ICON_BACKGROUND = (10, 10, 14)
ICON_EDGE = (60, 14, 14)
ICON_WAVE = (255, 26, 26)
ICON_STAR = (255, 200, 48)

GLOBE_ICON_CENTRE = (240.0, 282.0)
GLOBE_ICON_RADIUS = 170.0


def icon_wave_points():
    """A sound wave that swells in the middle, across the globe's face."""
    x0, x1 = 44.0, 436.0
    cy = GLOBE_ICON_CENTRE[1]
    points = []
    steps = 96
    for i in range(steps + 1):
        t = i / steps
        envelope = 118.0 * math.sin(math.pi * t) ** 1.5
        points.append((x0 + (x1 - x0) * t, cy - envelope * math.sin(2 * math.pi * 3.0 * t)))
    return points


def icon_shapes(detailed):
    """The icon as (kind, geometry, colour, stroke width) tuples."""
    cx, cy = GLOBE_ICON_CENTRE
    r = GLOBE_ICON_RADIUS
    shapes = [
        ("rounded", (16, 16, 496, 496, 96), ICON_BACKGROUND, 0),
        ("rounded", (16, 16, 496, 496, 96), ICON_EDGE, 10),
        ("circle", (cx, cy, r), OCEAN_LIT, 0),
    ]
    if detailed:
        for rx in (r * 0.5, r * 0.87):
            shapes.append(("ellipse", (cx, cy, rx, r), GRID_COLOUR, 8))
        shapes.append(("line", [(cx, cy - r), (cx, cy + r)], GRID_COLOUR, 8))
        for lat in (-30, 30):
            y = cy + r * math.sin(math.radians(lat))
            half = r * math.cos(math.radians(lat))
            shapes.append(("line", [(cx - half, y), (cx + half, y)], GRID_COLOUR, 8))
    shapes.append(("ellipse", (cx, cy, r, r), RIM_COLOUR, 14 if detailed else 28))
    shapes.append(("line", icon_wave_points(), ICON_WAVE, 30 if detailed else 44))
    stars = [(410.0, 100.0, 58.0)]
    if detailed:
        stars += [(300.0, 70.0, 34.0), (458.0, 212.0, 26.0)]
    for sx, sy, outer in stars:
        shapes.append(("polygon", star_points(sx, sy, outer, outer * 0.45), ICON_STAR, 0))
    return shapes


def draw_icon(size):
    s = SUPERSAMPLE * max(1, 1024 // (size * SUPERSAMPLE))
    scale = size * s / ICON_CANVAS
    image = Image.new("RGBA", (size * s, size * s), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)

    def at(point):
        return (point[0] * scale, point[1] * scale)

    for kind, geometry, colour, width in icon_shapes(size >= ICON_DETAIL_MIN_SIZE):
        w = round(width * scale)
        if kind == "rounded":
            x0, y0, x1, y1, radius = geometry
            # The SVG centres a stroke on the outline; do the same here.
            inset = width / 2
            box = [*at((x0 + inset, y0 + inset)), *at((x1 - inset, y1 - inset))]
            draw.rounded_rectangle(box, radius=(radius - inset) * scale,
                                   fill=None if w else colour, outline=colour if w else None, width=w)
        elif kind == "circle":
            x, y, radius = geometry
            draw.ellipse([*at((x - radius, y - radius)), *at((x + radius, y + radius))], fill=colour)
        elif kind == "ellipse":
            x, y, rx, ry = geometry
            half = width / 2
            draw.ellipse([*at((x - rx - half, y - ry - half)), *at((x + rx + half, y + ry + half))],
                         outline=colour, width=w)
        elif kind == "line":
            points = [at(p) for p in geometry]
            draw.line(points, fill=colour, width=w, joint="curve")
            for px, py in (points[0], points[-1]):  # round caps
                draw.ellipse([px - w / 2, py - w / 2, px + w / 2, py + w / 2], fill=colour)
        elif kind == "polygon":
            draw.polygon([at(p) for p in geometry], fill=colour)
    return image.resize((size, size), Image.Resampling.LANCZOS)


def svg_number(value):
    return f"{value:.1f}".rstrip("0").rstrip(".")


def svg_points(points):
    return " ".join(f"{svg_number(x)},{svg_number(y)}" for x, y in points)


def svg_colour(colour):
    return "#%02x%02x%02x" % colour


def icon_svg():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             f'<svg xmlns="http://www.w3.org/2000/svg" width="{ICON_CANVAS}" height="{ICON_CANVAS}" '
             f'viewBox="0 0 {ICON_CANVAS} {ICON_CANVAS}">',
             '  <title>Klangfeld</title>']
    for kind, geometry, colour, width in icon_shapes(True):
        c = svg_colour(colour)
        if kind == "rounded":
            x0, y0, x1, y1, radius = geometry
            inset = width / 2
            paint = f'fill="none" stroke="{c}" stroke-width="{width}"' if width else f'fill="{c}"'
            lines.append(f'  <rect x="{svg_number(x0 + inset)}" y="{svg_number(y0 + inset)}" '
                         f'width="{svg_number(x1 - x0 - width)}" height="{svg_number(y1 - y0 - width)}" '
                         f'rx="{svg_number(radius - inset)}" {paint}/>')
        elif kind == "circle":
            x, y, radius = geometry
            lines.append(f'  <circle cx="{svg_number(x)}" cy="{svg_number(y)}" r="{svg_number(radius)}" fill="{c}"/>')
        elif kind == "ellipse":
            x, y, rx, ry = geometry
            lines.append(f'  <ellipse cx="{svg_number(x)}" cy="{svg_number(y)}" rx="{svg_number(rx)}" '
                         f'ry="{svg_number(ry)}" fill="none" stroke="{c}" stroke-width="{width}"/>')
        elif kind == "line":
            lines.append(f'  <polyline points="{svg_points(geometry)}" fill="none" stroke="{c}" '
                         f'stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"/>')
        elif kind == "polygon":
            lines.append(f'  <polygon points="{svg_points(geometry)}" fill="{c}"/>')
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def make_icons():
    icons = RESOURCES / "icons"
    icons.mkdir(exist_ok=True)
    (icons / "icon.svg").write_text(icon_svg(), encoding="utf-8")
    for size in ICON_SIZES:
        draw_icon(size).save(icons / f"icon-{size}.png", optimize=True)


def main():
    RESOURCES.mkdir(exist_ok=True)
    make_globe().save(RESOURCES / "globe.png", optimize=True)
    tile, shape = make_star_tile()
    for count in range(1, 6):
        save_movie(star_frames(count, tile, shape), RESOURCES / f"stars{count}.gif")
    make_icons()


if __name__ == "__main__":
    main()
