#!/usr/bin/env python3
"""Composes the street as the editor paints it: the panel, the musician placed along the street, the paper
tab scaled toward the vanishing point and clipped at the slit, and the logo badge, for 8 m, halfway and 80 m.

Usage: preview.py RESOURCES_DIR OUT_DIR. Writes OUT_DIR/preview-8m.png, -mid.png and -80m.png at 2x.
"""
import base64
import json
import math
import os
import subprocess
import sys

res, out_dir = sys.argv[1], sys.argv[2]
with open(os.path.join(res, "art.json")) as f:
    layout = json.load(f)["layout"]


def pt(key):
    v = layout[key]
    return v[0], v[1]


def data_uri(name):
    with open(os.path.join(res, name), "rb") as f:
        return "data:image/png;base64," + base64.b64encode(f.read()).decode()


def musician_transform(t, bob):
    fx, fy = pt("feet")
    rx, ry = pt("railEnd")
    hy = pt("horizon")[1]
    s_far = min(1.0, max(0.05, (ry - hy) / (fy - hy)))
    u = min(1.0, max(0.0, t))
    s = 1.0 / ((1.0 / s_far - 1.0) * u + 1.0)
    y2 = hy + s * (fy - hy)
    x2 = fx + (fy - y2) * (rx - fx) / (fy - ry)
    return (f"translate({x2 - fx:.4f} {y2 - fy:.4f}) translate({fx} {fy}) scale({s:.6f}) rotate({bob}) "
            f"translate({-fx} {-fy})")


def tab_transform(t):
    k = layout["tabScale8"][1]
    u = min(1.0, max(0.0, t))
    s = k + (1.0 - k) * u
    vx, vy = pt("vp")
    return f"translate({vx} {vy}) scale({s:.6f}) translate({-vx} {-vy})"


def tab_clip():
    ax, ay = pt("slitA")
    bx, by = pt("slitB")
    length = max(1.0, math.hypot(bx - ax, by - ay))
    dx, dy = (bx - ax) / length * 4000, (by - ay) / length * 4000
    nx, ny = -dy, dx
    tx, ty, tw, th = layout["tab"]
    cx, cy = tx + tw / 2, ty + th / 2
    if (cx - ax) * nx + (cy - ay) * ny < 0:
        nx, ny = -nx, -ny
    pts = [(ax - dx, ay - dy), (bx + dx, by + dy), (bx + dx + nx, by + dy + ny), (ax - dx + nx, ay - dy + ny)]
    return " ".join(f"{x:.3f},{y:.3f}" for x, y in pts)


panel, vardle, tab = data_uri("panel@3x.png"), data_uri("vardle@3x.png"), data_uri("tab@3x.png")
logo, lr = data_uri("logo@3x.png"), layout["logo"]
vr, tr = layout["vardle"], layout["tab"]
for label, t, bob in (("8m", 0.0, 0.0), ("mid", 0.5, 1.5), ("80m", 1.0, -1.5)):
    svg = f'''<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
     width="720" height="540" viewBox="0 0 720 540">
  <defs><clipPath id="slit" clipPathUnits="userSpaceOnUse"><polygon points="{tab_clip()}"/></clipPath></defs>
  <image x="0" y="0" width="720" height="540" xlink:href="{panel}" preserveAspectRatio="none"/>
  <image x="{vr[0]}" y="{vr[1]}" width="{vr[2]}" height="{vr[3]}" xlink:href="{vardle}"
         preserveAspectRatio="none" transform="{musician_transform(t, bob)}"/>
  <g clip-path="url(#slit)">
    <image x="{tr[0]}" y="{tr[1]}" width="{tr[2]}" height="{tr[3]}" xlink:href="{tab}"
           preserveAspectRatio="none" transform="{tab_transform(t)}"/>
  </g>
  <image x="{lr[0]}" y="{lr[1]}" width="{lr[2]}" height="{lr[3]}" xlink:href="{logo}" preserveAspectRatio="none"/>
</svg>
'''
    svg_path = os.path.join(out_dir, f"preview-{label}.svg")
    with open(svg_path, "w") as f:
        f.write(svg)
    png_path = os.path.join(out_dir, f"preview-{label}.png")
    subprocess.run(["rsvg-convert", "--zoom", "2", svg_path, "-o", png_path], check=True)
    os.remove(svg_path)
    print(png_path)
