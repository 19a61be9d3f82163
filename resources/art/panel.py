#!/usr/bin/env python3
"""Writes panel.svg, the street backdrop, from a small 3D model of the street.

The camera stands 1.5 m above our pavement and looks down street B, which runs straight away from us to
the vanishing point. Street A crosses in front of us at an angle (its own vanishing point lies far to the
right, on the same horizon), so its kerbs run parallel to the slit in our pavement. The musician stands on
the far corner; his feet travel from the corner up street B's right-hand pavement.

Run it after changing the model; render-art then turns panel.svg into the PNGs.
"""
import math
import os
import random

W, H = 720, 540
VPX, HOR = 405.35, 240.61          # vanishing point of street B, on the horizon
F = 851.7 / 1.5                     # focal length in pixels: the feet at 8 m are 1.5 m below eye level
EYE = 1.5
A_DIR = 2.1214                      # street A: metres sideways per metre of depth (its lines meet at x ~ 1610)

INK, SURFACE, EDGE, PAPER = "#1f1d1b", "#2a2724", "#4a453f", "#f2e9dc"
MUTED, ACCENT, ACCENT_DIM, GREEN, AMBER = "#9a918a", "#ff7a3d", "#8a4a2a", "#7ed07e", "#ffc857"

rng = random.Random(7)
out = []


def P(X, Z, Y=0.0):
    """Screen point of the world point X right, Z ahead, Y up (metres)."""
    return (VPX + F * X / Z, HOR + F * (EYE - Y) / Z)


def fmt(p):
    return f"{p[0]:.2f},{p[1]:.2f}"


def poly(pts, fill, extra=""):
    out.append(f'<polygon points="{" ".join(fmt(p) for p in pts)}" fill="{fill}" {extra}/>')


def line(a, b, stroke, width, extra=""):
    out.append(f'<line x1="{a[0]:.2f}" y1="{a[1]:.2f}" x2="{b[0]:.2f}" y2="{b[1]:.2f}" '
               f'stroke="{stroke}" stroke-width="{width}" {extra}/>')


def a_line(za, X):
    """The point at sideways position X on the street-A line that crosses X = 0 at depth za."""
    return (X, za + X / A_DIR)


def PA(za, X, Y=0.0):
    x, z = a_line(za, X)
    return P(x, z, Y)


# Street layout (metres).
XL_WALL, XL_KERB = -7.5, -5.7       # street B, left side
XR_KERB, XR_WALL = 0.15, 1.875      # street B, right side: the musician's pavement
ZA_OUR_KERB, ZA_FAR_KERB, ZA_FRONT = 6.7, 7.45, 9.3   # street A: our kerb, far kerb, building fronts
FAR = 400.0
CURB = 0.12

defs = []
defs.append(f'''
<linearGradient id="sky" x1="0" y1="0" x2="0" y2="{HOR:.2f}" gradientUnits="userSpaceOnUse">
  <stop offset="0" stop-color="{INK}"/>
  <stop offset="0.45" stop-color="{SURFACE}"/>
  <stop offset="0.8" stop-color="{ACCENT_DIM}"/>
  <stop offset="1" stop-color="{ACCENT}"/>
</linearGradient>
<radialGradient id="dusk" cx="{VPX}" cy="{HOR}" r="200" gradientUnits="userSpaceOnUse">
  <stop offset="0" stop-color="{AMBER}" stop-opacity="0.75"/>
  <stop offset="0.3" stop-color="{ACCENT}" stop-opacity="0.35"/>
  <stop offset="1" stop-color="{ACCENT}" stop-opacity="0"/>
</radialGradient>
<linearGradient id="road" x1="0" y1="{HOR:.2f}" x2="0" y2="{H}" gradientUnits="userSpaceOnUse">
  <stop offset="0" stop-color="{ACCENT_DIM}"/>
  <stop offset="0.12" stop-color="{SURFACE}"/>
  <stop offset="1" stop-color="{INK}"/>
</linearGradient>
<linearGradient id="walkFar" x1="0" y1="{HOR:.2f}" x2="0" y2="360" gradientUnits="userSpaceOnUse">
  <stop offset="0" stop-color="{ACCENT_DIM}"/>
  <stop offset="0.5" stop-color="{EDGE}"/>
  <stop offset="1" stop-color="{EDGE}"/>
</linearGradient>
<linearGradient id="walkNear" x1="0" y1="330" x2="0" y2="{H}" gradientUnits="userSpaceOnUse">
  <stop offset="0" stop-color="#5a534b"/>
  <stop offset="0.5" stop-color="{EDGE}"/>
  <stop offset="1" stop-color="{SURFACE}"/>
</linearGradient>
<radialGradient id="lampGlow">
  <stop offset="0" stop-color="{AMBER}" stop-opacity="0.9"/>
  <stop offset="0.25" stop-color="{AMBER}" stop-opacity="0.35"/>
  <stop offset="1" stop-color="{ACCENT}" stop-opacity="0"/>
</radialGradient>
<radialGradient id="pool">
  <stop offset="0" stop-color="{AMBER}" stop-opacity="0.32"/>
  <stop offset="0.6" stop-color="{ACCENT}" stop-opacity="0.12"/>
  <stop offset="1" stop-color="{ACCENT}" stop-opacity="0"/>
</radialGradient>
<linearGradient id="shopGlow" x1="0" y1="170" x2="0" y2="300" gradientUnits="userSpaceOnUse">
  <stop offset="0" stop-color="{AMBER}" stop-opacity="0.85"/>
  <stop offset="1" stop-color="{ACCENT}" stop-opacity="0.6"/>
</linearGradient>
<radialGradient id="haze" cx="{VPX}" cy="{HOR}" r="170" gradientUnits="userSpaceOnUse">
  <stop offset="0" stop-color="{ACCENT}" stop-opacity="0.35"/>
  <stop offset="0.35" stop-color="{ACCENT_DIM}" stop-opacity="0.18"/>
  <stop offset="1" stop-color="{ACCENT_DIM}" stop-opacity="0"/>
</radialGradient>
<radialGradient id="vignette" cx="{VPX}" cy="300" r="520" gradientUnits="userSpaceOnUse">
  <stop offset="0.55" stop-color="{INK}" stop-opacity="0"/>
  <stop offset="1" stop-color="{INK}" stop-opacity="0.7"/>
</radialGradient>
<linearGradient id="wallShadeL" x1="0" y1="0" x2="{VPX}" y2="0" gradientUnits="userSpaceOnUse">
  <stop offset="0" stop-color="{INK}" stop-opacity="0.55"/>
  <stop offset="1" stop-color="{INK}" stop-opacity="0"/>
</linearGradient>
<linearGradient id="wallShadeR" x1="{W}" y1="0" x2="{VPX}" y2="0" gradientUnits="userSpaceOnUse">
  <stop offset="0" stop-color="{INK}" stop-opacity="0.45"/>
  <stop offset="1" stop-color="{INK}" stop-opacity="0"/>
</linearGradient>
''')

# --- sky -------------------------------------------------------------------------------------------
out.append(f'<rect x="0" y="0" width="{W}" height="{HOR + 1:.2f}" fill="url(#sky)"/>')
for _ in range(40):
    x, y = rng.uniform(150, 560), rng.uniform(4, 120)
    out.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{rng.uniform(0.35, 0.8):.2f}" fill="{PAPER}" '
               f'opacity="{rng.uniform(0.25, 0.7):.2f}"/>')
# A thin moon over the left roofs.
out.append(f'<path d="M 300 52 a 13 13 0 1 0 12 -17 a 10 10 0 1 1 -12 17 z" fill="{PAPER}" opacity="0.9"/>')
out.append(f'<rect x="0" y="0" width="{W}" height="{HOR + 1:.2f}" fill="url(#dusk)"/>')

# --- ground ----------------------------------------------------------------------------------------
out.append(f'<rect x="0" y="{HOR:.2f}" width="{W}" height="{H - HOR:.2f}" fill="url(#road)"/>')


def windows_on_wall(X, z0, z1, height, facing_left, lit_bias):
    """Windows of a wall along street B at sideways position X, from depth z0 to z1."""
    floors = int((height - 3.6) // 3.1)
    n = max(1, int((z1 - z0) // 2.6))
    step = (z1 - z0) / n
    for i in range(n):
        za, zb = z0 + step * i + step * 0.28, z0 + step * i + step * 0.72
        zm = (za + zb) / 2
        for f in range(floors):
            y0 = 4.2 + f * 3.1
            y1 = y0 + 1.7
            lit = rng.random() < lit_bias
            col = rng.choice([AMBER, AMBER, ACCENT]) if lit else INK
            op = rng.uniform(0.75, 1.0) if lit else 0.85
            poly([P(X, za, y0), P(X, zb, y0), P(X, zb, y1), P(X, za, y1)], col, f'opacity="{op:.2f}"')
            if lit and rng.random() < 0.5:   # a curtain half drawn
                poly([P(X, za, y0), P(X, zm, y0), P(X, zm, y1), P(X, za, y1)], ACCENT_DIM, 'opacity="0.55"')
            k = F / zm
            if k > 18:   # near enough to show the frame
                w = max(0.5, 0.06 * k)
                line(P(X, zm, y0), P(X, zm, y1), INK, w, 'opacity="0.8"')
                line(P(X, za, y0 + 1.1), P(X, zb, y0 + 1.1), INK, w, 'opacity="0.8"')
                poly([P(X, za, y0), P(X, zb, y0), P(X, zb, y1), P(X, za, y1)], "none",
                     f'stroke="{INK}" stroke-width="{w:.2f}" stroke-linejoin="round"')
                poly([P(X, za - 0.1, y0 - 0.15), P(X, zb + 0.1, y0 - 0.15), P(X, zb + 0.1, y0),
                      P(X, za - 0.1, y0)], MUTED, 'opacity="0.55"')


def wall_b(X, z0, z1, height, colour, lit_bias, shop=None):
    poly([P(X, z0), P(X, z1), P(X, z1, height), P(X, z0, height)], colour)
    # cornice
    poly([P(X, z0, height), P(X, z1, height), P(X, z1, height - 0.25), P(X, z0, height - 0.25)], EDGE)
    line(P(X, z0, height - 0.25), P(X, z1, height - 0.25), MUTED, max(0.5, 0.03 * F / z0), 'opacity="0.5"')
    windows_on_wall(X, z0, z1, height, X > 0, lit_bias)
    if shop:
        poly([P(X, z0 + 0.6, 0.3), P(X, z1 - 0.6, 0.3), P(X, z1 - 0.6, 2.7), P(X, z0 + 0.6, 2.7)], shop,
             'opacity="0.9"')
        panes = max(2, int((z1 - z0 - 1.2) // 1.3))
        for q in range(1, panes):
            zq = z0 + 0.6 + (z1 - z0 - 1.2) * q / panes
            line(P(X, zq, 0.3), P(X, zq, 2.7), INK, max(0.6, 0.07 * F / zq), 'opacity="0.6"')
        line(P(X, z0 + 0.6, 0.3), P(X, z1 - 0.6, 0.3), MUTED, max(0.6, 0.06 * F / z1), 'opacity="0.7"')
        # awning
        side = -1 if X > 0 else 1
        poly([P(X, z0 + 0.4, 3.3), P(X, z1 - 0.4, 3.3), P(X + side * 1.1, z1 - 0.4, 2.8),
              P(X + side * 1.1, z0 + 0.4, 2.8)], ACCENT_DIM)
        for k in range(int((z1 - z0) // 0.7)):
            za = z0 + 0.4 + k * 0.7
            if za + 0.35 > z1 - 0.4:
                break
            poly([P(X, za, 3.3), P(X, za + 0.35, 3.3), P(X + side * 1.1, za + 0.35, 2.8),
                  P(X + side * 1.1, za, 2.8)], ACCENT, 'opacity="0.8"')
    else:
        # a door
        zm = (z0 + z1) / 2
        poly([P(X, zm - 0.55, 0), P(X, zm + 0.55, 0), P(X, zm + 0.55, 2.3), P(X, zm - 0.55, 2.3)], INK)
        poly([P(X, zm - 0.45, 1.9), P(X, zm + 0.45, 1.9), P(X, zm + 0.45, 2.2), P(X, zm - 0.45, 2.2)], AMBER,
             'opacity="0.7"')


def row(X, z_start, widths, heights, colours, lit, shops):
    z = z_start
    segs = []
    for w, h, c, s in zip(widths, heights, colours, shops):
        segs.append((z, z + w, h, c, s))
        z += w
    return segs


# Distant block closing the street far away.
poly([P(XL_WALL, FAR), P(XR_WALL, FAR), P(XR_WALL, FAR, 14), P(XL_WALL, FAR, 14)], ACCENT_DIM)

left = row(XL_WALL, 5.0, [6.5, 7.5, 6, 9, 7, 8, 10, 12, 15, 20, 30, 50, 80, 130],
           [13, 11.5, 14.5, 12, 16, 12.5, 14, 11, 15, 13, 12, 14, 12, 13],
           [SURFACE, EDGE, SURFACE, "#3a3531", SURFACE, EDGE, SURFACE, EDGE, SURFACE, EDGE, SURFACE, EDGE,
            SURFACE, EDGE],
           0.5, [None, ACCENT_DIM, None, None, AMBER, None, None, None, None, None, None, None, None, None])
right = row(XR_WALL, ZA_FRONT + XR_WALL / A_DIR, [7, 6.5, 9, 7, 11, 14, 20, 30, 50, 80, 150],
            [15, 12.5, 14, 11.5, 15, 12, 14, 12, 13, 12, 13],
            [EDGE, SURFACE, "#3a3531", SURFACE, EDGE, SURFACE, EDGE, SURFACE, EDGE, SURFACE, EDGE],
            0.5, [None, None, AMBER, None, None, None, None, None, None, None, None])

# Far to near, so nearer walls cover further ones.
for (z0, z1, h, c, s) in reversed(left):
    wall_b(XL_WALL, z0, z1, h, c, 0.55, s)
    # the end wall above a lower neighbour
for (z0, z1, h, c, s) in reversed(right):
    wall_b(XR_WALL, z0, z1, h, c, 0.5, s)

# The corner building across street A: its front faces us, receding gently to the right.
za = ZA_FRONT
hC = right[0][2]
front = [PA(za, XR_WALL), PA(za, 14), PA(za, 14, hC), PA(za, XR_WALL, hC)]
poly(front, SURFACE)
# shop front with a lit window behind the far pavement
poly([PA(za, 2.6, 0.35), PA(za, 6.4, 0.35), PA(za, 6.4, 2.8), PA(za, 2.6, 2.8)], "url(#shopGlow)")
for xx in (3.55, 4.5, 5.45):
    line(PA(za, xx, 0.35), PA(za, xx, 2.8), ACCENT_DIM, 1.2)
poly([PA(za, 2.4, 3.45), PA(za, 6.6, 3.45), PA(za - 1.0, 6.6, 2.95), PA(za - 1.0, 2.4, 2.95)], ACCENT_DIM)
for k in range(7):
    x0 = 2.4 + k * 0.6
    poly([PA(za, x0, 3.45), PA(za, x0 + 0.3, 3.45), PA(za - 1.0, x0 + 0.3, 2.95), PA(za - 1.0, x0, 2.95)], ACCENT,
         'opacity="0.8"')
poly([PA(za, 7.2, 0), PA(za, 8.3, 0), PA(za, 8.3, 2.4), PA(za, 7.2, 2.4)], INK)
for f in range(3):
    y0 = 4.3 + f * 3.2
    for xx in (2.5, 4.3, 6.1, 7.9, 9.7, 11.5):
        lit = rng.random() < 0.55
        poly([PA(za, xx, y0), PA(za, xx + 1.1, y0), PA(za, xx + 1.1, y0 + 1.8), PA(za, xx, y0 + 1.8)],
             rng.choice([AMBER, ACCENT]) if lit else INK, f'opacity="{0.95 if lit else 0.85}"')
        line(PA(za, xx + 0.55, y0), PA(za, xx + 0.55, y0 + 1.8), INK, 1.4, 'opacity="0.8"')
        line(PA(za, xx, y0 + 1.2), PA(za, xx + 1.1, y0 + 1.2), INK, 1.4, 'opacity="0.8"')
        poly([PA(za, xx, y0), PA(za, xx + 1.1, y0), PA(za, xx + 1.1, y0 + 1.8), PA(za, xx, y0 + 1.8)], "none",
             f'stroke="{INK}" stroke-width="1.6"')
        poly([PA(za, xx - 0.1, y0 - 0.18), PA(za, xx + 1.2, y0 - 0.18), PA(za, xx + 1.2, y0),
              PA(za, xx - 0.1, y0)], EDGE)
# the corner edge catches the light
line(PA(za, XR_WALL), PA(za, XR_WALL, hC), MUTED, 1.2, 'opacity="0.6"')

# --- the street surfaces ---------------------------------------------------------------------------
# Street B's left pavement.
poly([P(XL_KERB, 4.0), P(XL_KERB, FAR), P(XL_WALL, FAR), P(XL_WALL, 4.0)], "url(#walkFar)")
# Street B's right pavement and the far pavement of street A (the musician's corner), raised by a kerb.
far_walk = [PA(ZA_FAR_KERB, XR_KERB), PA(ZA_FAR_KERB, 14), PA(za, 14), PA(za, XR_WALL), P(XR_WALL, FAR),
            P(XR_KERB, FAR)]
poly(far_walk, "url(#walkFar)")
# kerb faces toward the road and their lit edges
poly([PA(ZA_FAR_KERB, XR_KERB), PA(ZA_FAR_KERB, 14), PA(ZA_FAR_KERB, 14, -CURB), PA(ZA_FAR_KERB, XR_KERB, -CURB)],
     SURFACE)
line(PA(ZA_FAR_KERB, XR_KERB), PA(ZA_FAR_KERB, 14), MUTED, 1.1)
line(P(XR_KERB, a_line(ZA_FAR_KERB, XR_KERB)[1]), P(XR_KERB, FAR), MUTED, 0.9, 'opacity="0.8"')
line(P(XL_KERB, 4.0), P(XL_KERB, FAR), MUTED, 0.9, 'opacity="0.6"')
# paving joints on the far pavement
for k in range(1, 30):
    z = a_line(ZA_FAR_KERB, XR_KERB)[1] + k * 1.2
    line(P(XR_KERB, z), P(XR_WALL, z), SURFACE, 0.7, 'opacity="0.6"')
line(P(0.95, 8.0), P(0.95, FAR), SURFACE, 0.7, 'opacity="0.5"')

# Street B's centre line and the crossing at its mouth.
for k in range(40):
    z0 = 11 + k * 4.5
    poly([P(-2.85, z0), P(-2.75, z0), P(-2.75, z0 + 2.2), P(-2.85, z0 + 2.2)], PAPER, 'opacity="0.55"')
for k in range(8):
    x0 = -5.4 + k * 0.7
    poly([P(x0, 7.9), P(x0 + 0.4, 7.9), P(x0 + 0.4, 9.6), P(x0, 9.6)], PAPER, 'opacity="0.62"')

# A pool of lamplight on the corner where the musician plays.
out.append(f'<ellipse cx="445" cy="340" rx="95" ry="24" fill="url(#pool)"/>')

# The shop window's light on the pavement in front of it.
spill = [PA(ZA_FAR_KERB + 0.2, 2.4), PA(ZA_FAR_KERB + 0.2, 6.8), PA(za, 6.4), PA(za, 2.6)]
poly(spill, AMBER, 'opacity="0.10"')

# --- street lamps ----------------------------------------------------------------------------------
def lamp(X, Z, height=4.6, arm=0.7):
    base, top = P(X, Z), P(X, Z, height)
    k = F / Z
    line(base, top, INK, max(0.8, 0.12 * k))
    head = P(X + arm, Z, height - 0.15)
    line(top, head, INK, max(0.6, 0.08 * k))
    r = max(1.2, 0.22 * k)
    out.append(f'<circle cx="{head[0]:.2f}" cy="{head[1] + r * 0.6:.2f}" r="{r * 7:.2f}" fill="url(#lampGlow)"/>')
    out.append(f'<circle cx="{head[0]:.2f}" cy="{head[1] + r * 0.6:.2f}" r="{r:.2f}" fill="{AMBER}"/>')
    g = P(X + arm, Z)
    out.append(f'<ellipse cx="{g[0]:.2f}" cy="{g[1]:.2f}" rx="{r * 9:.2f}" ry="{r * 2.2:.2f}" fill="url(#pool)"/>')


for z in (70, 40, 24, 15.5):
    lamp(XL_KERB + 0.5, z, arm=0.8)
for z in (60, 33, 19):
    lamp(XR_KERB + 0.35, z, arm=-0.8)

# Evening haze gathers down the street.
out.append(f'<circle cx="{VPX}" cy="{HOR}" r="170" fill="url(#haze)"/>')

# --- our pavement ----------------------------------------------------------------------------------
ours = [PA(ZA_OUR_KERB, -12), PA(ZA_OUR_KERB, 30), (W + 5, H + 5), (-5, H + 5)]
poly(ours, "url(#walkNear)")
# kerbstones along our edge
kerb_in = ZA_OUR_KERB - 0.3
poly([PA(ZA_OUR_KERB, -12), PA(ZA_OUR_KERB, 30), PA(kerb_in, 30), PA(kerb_in, -12)], MUTED, 'opacity="0.55"')
for k in range(-13, 40):
    x0 = k * 0.9
    line(PA(ZA_OUR_KERB, x0), PA(kerb_in, x0), SURFACE, 0.8, 'opacity="0.7"')
line(PA(ZA_OUR_KERB, -12), PA(ZA_OUR_KERB, 30), PAPER, 1.0, 'opacity="0.55"')
# paving slabs
for k in range(1, 14):
    zz = kerb_in - k * 0.55
    if zz < 1.0:
        break
    line(PA(zz, -12), PA(zz, 30), SURFACE, 1.0, 'opacity="0.8"')
for k in range(-24, 16):
    x0 = k * 0.55
    a = a_line(kerb_in, x0)
    line(P(*a), P(x0, max(0.35, 0.8 + x0 / A_DIR)), SURFACE, 1.0, 'opacity="0.8"')

# Light from a lamp behind us falls across our pavement around the slit.
out.append(f'<ellipse cx="505" cy="425" rx="260" ry="70" fill="url(#pool)" opacity="0.8"/>')
# A few slabs worn lighter than the rest.
for (za0, x0) in ((5.0, -1.65), (3.9, 1.1), (4.45, -3.3), (2.8, 0.0), (5.55, 2.75)):
    poly([PA(za0, x0), PA(za0, x0 + 0.55), PA(za0 - 0.55, x0 + 0.55), PA(za0 - 0.55, x0)], PAPER,
         'opacity="0.035"')

# The slit: a worn brass plate let into our pavement, its dark mouth on the far side of the slit line,
# so the paper seems to come up out of it toward us.
ZA_SLIT = 6.117
XA, XB = 0.5608, 1.342
poly([PA(ZA_SLIT - 0.32, XA - 0.2), PA(ZA_SLIT - 0.32, XB + 0.2), PA(ZA_SLIT + 0.36, XB + 0.2),
      PA(ZA_SLIT + 0.36, XA - 0.2)], "#3a3531")
poly([PA(ZA_SLIT - 0.26, XA - 0.14), PA(ZA_SLIT - 0.26, XB + 0.14), PA(ZA_SLIT + 0.3, XB + 0.14),
      PA(ZA_SLIT + 0.3, XA - 0.14)], ACCENT_DIM)
line(PA(ZA_SLIT - 0.26, XA - 0.14), PA(ZA_SLIT - 0.26, XB + 0.14), AMBER, 0.9, 'opacity="0.55"')
for xx in (XA - 0.08, XB + 0.08):
    c = PA(ZA_SLIT + 0.02, xx)
    out.append(f'<circle cx="{c[0]:.2f}" cy="{c[1]:.2f}" r="1.1" fill="{INK}" opacity="0.8"/>')
poly([PA(ZA_SLIT, XA), PA(ZA_SLIT, XB), PA(ZA_SLIT + 0.14, XB), PA(ZA_SLIT + 0.14, XA)], INK)
line(PA(ZA_SLIT, XA), PA(ZA_SLIT, XB), AMBER, 0.7, 'opacity="0.5"')

# Evening falls off toward the edges.
out.append(f'<rect x="0" y="0" width="{W}" height="{H}" fill="url(#vignette)"/>')

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "panel.svg"), "w") as f:
    f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">\n')
    f.write("<!-- Written by panel.py: edit that, not this. -->\n")
    f.write("<defs>" + "".join(defs) + "</defs>\n")
    f.write("\n".join(out))
    f.write("\n</svg>\n")
