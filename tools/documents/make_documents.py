#!/usr/bin/python3
"""Writes the program's own documents from the texts in this folder:

  resources/app/Conclusion.rtf          the conclusion template (placeholders)
  resources/packed/lifestyle-V.rtf      lifestyle recommendations, dominant Вата
  resources/packed/lifestyle-P.rtf      ... Питта
  resources/packed/lifestyle-K.rtf      ... Капха
  resources/packed/anamnesis.rtf        the blank anamnesis card

Usage: /usr/bin/python3 tools/documents/make_documents.py [REPOSITORY_ROOT]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import anamnesis  # noqa: E402
import conclusion  # noqa: E402
import lifestyle  # noqa: E402


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..")
    res = os.path.join(root, "resources")
    outputs = [(os.path.join(res, "app", "Conclusion.rtf"), conclusion.build())]
    for letter in "VPK":
        outputs.append((os.path.join(res, "packed", "lifestyle-%s.rtf" % letter),
                        lifestyle.build(letter)))
    outputs.append((os.path.join(res, "packed", "anamnesis.rtf"), anamnesis.build()))
    for path, doc in outputs:
        doc.save(path)
        print("wrote", os.path.normpath(path))


if __name__ == "__main__":
    main()
