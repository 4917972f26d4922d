"""The calibration's maths: the maximum-likelihood fit of the logistic
(Bradley-Terry) model on the Elo scale to the games' results, the expected
score of A against B being 1 / (1 + 10^((R_B - R_A) / 400)) and a draw half
a win, with 95 % errors from the curvature of the likelihood; and the small
linear algebra and the isotonic pooling of the strength curve's fit."""

import math

K = math.log(10) / 400.0
SCORES = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}


def expected(a, b):
    return 1.0 / (1.0 + math.exp(-K * (a - b)))


def invert(matrix):
    """The inverse of a symmetric positive definite matrix (Gauss-Jordan)."""
    n = len(matrix)
    a = [row[:] + [1.0 if i == j else 0.0 for j in range(n)] for i, row in enumerate(matrix)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(a[r][col]))
        a[col], a[pivot] = a[pivot], a[col]
        p = a[col][col]
        if abs(p) < 1e-12:
            raise ValueError("the games do not connect every player to an anchor")
        a[col] = [x / p for x in a[col]]
        for r in range(n):
            if r != col and a[r][col] != 0.0:
                f = a[r][col]
                a[r] = [x - f * y for x, y in zip(a[r], a[col])]
    return [row[n:] for row in a]


def fit(pairs, anchors):
    """Ratings and 95 % errors. `pairs` maps (A, B) to [points of A, games];
    anchors maps names to fixed ratings."""
    players = sorted({p for pair in pairs for p in pair})
    free = [p for p in players if p not in anchors]
    index = {p: i for i, p in enumerate(free)}
    start = sum(anchors.values()) / len(anchors) if anchors else 0.0
    rating = {p: anchors.get(p, start) for p in players}
    for _ in range(100):
        grad = [0.0] * len(free)
        hess = [[0.0] * len(free) for _ in free]
        for (a, b), (points, n) in pairs.items():
            e = expected(rating[a], rating[b])
            g = K * (points - n * e)
            h = K * K * n * e * (1.0 - e)
            for p, sign in ((a, 1.0), (b, -1.0)):
                if p in index:
                    grad[index[p]] += sign * g
                    hess[index[p]][index[p]] += h
            if a in index and b in index:
                hess[index[a]][index[b]] -= h
                hess[index[b]][index[a]] -= h
        # A player who won or lost everything has no finite rating: a weak
        # pull to the anchors' mean keeps the step finite.
        for i in range(len(free)):
            grad[i] -= (rating[free[i]] - start) / 1000.0 ** 2
            hess[i][i] += 1.0 / 1000.0 ** 2
        cov = invert(hess)
        step = [sum(cov[i][j] * grad[j] for j in range(len(free))) for i in range(len(free))]
        for p, i in index.items():
            rating[p] += max(-400.0, min(400.0, step[i]))
        if max((abs(s) for s in step), default=0.0) < 0.01:
            break
    error = {p: 1.96 * math.sqrt(cov[index[p]][index[p]]) if p in index else 0.0
             for p in players}
    return rating, error


def tally(games):
    pairs, record = {}, {}
    for g in games:
        if g.get("Result") not in SCORES:
            continue
        w, b, s = g["White"], g["Black"], SCORES[g["Result"]]
        key, points = ((w, b), s) if w < b else ((b, w), 1.0 - s)
        entry = pairs.setdefault(key, [0.0, 0])
        entry[0] += points
        entry[1] += 1
        for p, ps in ((w, s), (b, 1.0 - s)):
            r = record.setdefault(p, [0.0, 0, set()])
            r[0] += ps
            r[1] += 1
            r[2].add(b if p == w else w)
    return pairs, record


def solve(a, b):
    """x with a x = b, a small symmetric positive definite matrix."""
    inverse = invert(a)
    return [sum(inverse[i][j] * b[j] for j in range(len(b))) for i in range(len(b))]


def rising(points):
    """Neighbouring levels whose ratings fall pooled into one point at their
    weighted mean level and rating, until the ratings rise (the weighted
    isotonic fit: a stronger setting cannot play weaker)."""
    pooled = []
    for x, y, w in points:
        pooled.append((x, y, w))
        while len(pooled) > 1 and pooled[-1][1] <= pooled[-2][1]:
            (x1, y1, w1), (x2, y2, w2) = pooled[-2], pooled[-1]
            pooled[-2:] = [((w1 * x1 + w2 * x2) / (w1 + w2), (w1 * y1 + w2 * y2) / (w1 + w2),
                            w1 + w2)]
    return pooled
