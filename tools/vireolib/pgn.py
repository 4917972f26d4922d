"""PGN: moves in standard algebraic notation, games written with their tags
and each searched move's score, and the tags of the games of PGN files read
back."""

import os
import re

TAG = re.compile(r'^\[(\w+) "(.*)"\]$')


def board_of(fen):
    """The FEN's placement as a map from square names ("e4") to men."""
    board = {}
    for rank, row in zip("87654321", fen.split()[0].split("/")):
        file = 0
        for c in row:
            if c.isdigit():
                file += int(c)
            else:
                board["abcdefgh"[file] + rank] = c
                file += 1
    return board


def san(fen, move, legal, gives_check, mates):
    """The move in standard algebraic notation, for the PGN, from the
    position before it (FEN and legal moves) and what it gives."""
    board = board_of(fen)
    man = board.get(move[:2], "?").upper()
    suffix = "#" if mates else ("+" if gives_check else "")
    if man == "K" and move[:2] in ("e1", "e8") and move[2] in "gc" and move[3] == move[1]:
        return ("O-O" if move[2] == "g" else "O-O-O") + suffix
    capture = move[2:4] in board or (man == "P" and move[0] != move[2])
    if man == "P":
        text = (move[0] + "x" if capture else "") + move[2:4]
        return text + ("=" + move[4].upper() if len(move) > 4 else "") + suffix
    rivals = [m for m in legal if m != move and m[2:4] == move[2:4]
              and board.get(m[:2], "?").upper() == man]
    origin = ""
    if rivals:
        if all(m[0] != move[0] for m in rivals):
            origin = move[0]
        elif all(m[1] != move[1] for m in rivals):
            origin = move[1]
        else:
            origin = move[:2]
    return man + origin + ("x" if capture else "") + move[2:4] + suffix


def pgn_of(game, tc_text, date):
    tags = [("Event", "Vireo gauntlet"), ("Site", "?"), ("Date", date),
            ("Round", str(game["number"] + 1)), ("White", game["white"]),
            ("Black", game["black"]), ("Result", game["result"]), ("TimeControl", tc_text),
            ("Termination", game["reason"]), ("PlyCount", str(game["plies"]))]
    for side, tag in (("w", "WhiteNodes"), ("b", "BlackNodes")):
        if game["nodes"][side]:
            tags.append((tag, "%.0f" % (sum(game["nodes"][side]) / len(game["nodes"][side]))))
    if game["fault"]:
        side, text = game["fault"]
        tags.append(("Fault", "%s: %s" % (game["white"] if side == "w" else game["black"], text)))
    head = "".join('[%s "%s"]\n' % (k, v.replace('"', "'")) for k, v in tags)
    words = []
    for i, move in enumerate(game["san"]):
        if i % 2 == 0:
            words.append("%d." % (i // 2 + 1))
        words.append(move)
        score = game["scores"][i] if i < len(game["scores"]) else None
        if score is not None:
            words.append("{%s}" % score)
    words.append(game["result"])
    lines, line = [], ""
    for w in words:
        if len(line) + len(w) + 1 > 79:
            lines.append(line)
            line = w
        else:
            line = (line + " " + w).strip()
    lines.append(line)
    return head + "\n" + "\n".join(lines) + "\n\n"


def read_games(paths):
    """The tag pairs of every game of the files, and the name of its file
    (as "File")."""
    games = []
    for path in paths:
        first = len(games)
        tags = {}
        with open(path) as f:
            for line in f:
                m = TAG.match(line.strip())
                if m:
                    if m.group(1) == "Event" and tags:
                        games.append(tags)
                        tags = {}
                    tags[m.group(1)] = m.group(2)
        if tags:
            games.append(tags)
        for g in games[first:]:
            g["File"] = os.path.basename(path)
    return games
