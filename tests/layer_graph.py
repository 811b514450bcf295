"""The libraries of src/ and which may use which, as src/layers.txt writes them.

Shared by check_includes.py and check_symbols.py. A library may use the libraries its line
names and, through them, everything they may use (`allowed`).
"""
import re

LINE = re.compile(r"^([^\s:]+)( \[qt\])?:(.*)$")


class LayerGraph:
    def __init__(self, text):
        self.order = []  # bottom to top, as written
        self.uses = {}
        self.qt = set()
        for number, line in enumerate(text.splitlines(), 1):
            if not line.strip() or line.startswith("#"):
                continue
            match = LINE.match(line)
            if not match:
                raise ValueError(f"layers.txt:{number}: cannot read {line!r}")
            name, qt, uses = match.group(1), match.group(2), match.group(3).split()
            for used in uses:
                if used not in self.uses:
                    raise ValueError(f"layers.txt:{number}: {name} uses {used}, which no line before it names")
            self.order.append(name)
            self.uses[name] = uses
            if qt:
                self.qt.add(name)

    def allowed(self, name):
        """The libraries `name` may use: its own and all it reaches."""
        seen = {name}
        stack = [name]
        while stack:
            for used in self.uses[stack.pop()]:
                if used not in seen:
                    seen.add(used)
                    stack.append(used)
        return seen


def read_graph(path):
    with open(path, encoding="utf-8") as file:
        return LayerGraph(file.read())


def report(problems):
    """Prints each problem; the exit status: 1 when there was one."""
    found = list(problems)
    for problem in found:
        print(problem)
    return 1 if found else 0
