// SPDX-License-Identifier: Apache-2.0
// The node linking behind std::map and std::set, which libstdc++ keeps out
// of its headers. The tools' trees hold a few dozen entries for one call, so
// the tree is left unbalanced: every real node stays black and only the
// header is red, which is how an iterator tells the end from a node.
#include <bits/stl_tree.h>

namespace std {

namespace {

_Rb_tree_node_base* next(_Rb_tree_node_base* x) {
  if (x->_M_right) return _Rb_tree_node_base::_S_minimum(x->_M_right);
  _Rb_tree_node_base* y = x->_M_parent;
  while (x == y->_M_right) {
    x = y;
    y = y->_M_parent;
  }
  // Climbing from the last node ends on the header, whose parent is the root.
  return x->_M_right != y ? y : x;
}

_Rb_tree_node_base* previous(_Rb_tree_node_base* x) {
  // The header (end) steps back to the rightmost node.
  if (x->_M_color == _S_red && x->_M_parent->_M_parent == x) return x->_M_right;
  if (x->_M_left) return _Rb_tree_node_base::_S_maximum(x->_M_left);
  _Rb_tree_node_base* y = x->_M_parent;
  while (x == y->_M_left) {
    x = y;
    y = y->_M_parent;
  }
  return y;
}

// Puts `to` where `from` hangs under its parent (or as the root).
void replaceChild(_Rb_tree_node_base* from, _Rb_tree_node_base* to, _Rb_tree_node_base& header) {
  _Rb_tree_node_base* parent = from->_M_parent;
  if (parent == &header) {
    header._M_parent = to;
  } else if (parent->_M_left == from) {
    parent->_M_left = to;
  } else {
    parent->_M_right = to;
  }
  if (to) to->_M_parent = parent;
}

}  // namespace

_Rb_tree_node_base* _Rb_tree_increment(_Rb_tree_node_base* x) throw() { return next(x); }
const _Rb_tree_node_base* _Rb_tree_increment(const _Rb_tree_node_base* x) throw() {
  return next(const_cast<_Rb_tree_node_base*>(x));
}
_Rb_tree_node_base* _Rb_tree_decrement(_Rb_tree_node_base* x) throw() { return previous(x); }
const _Rb_tree_node_base* _Rb_tree_decrement(const _Rb_tree_node_base* x) throw() {
  return previous(const_cast<_Rb_tree_node_base*>(x));
}

// Hangs x under p, on the side the container chose, keeping the header's
// root, leftmost and rightmost links.
void _Rb_tree_insert_and_rebalance(const bool insertLeft, _Rb_tree_node_base* x, _Rb_tree_node_base* p,
                                   _Rb_tree_node_base& header) throw() {
  x->_M_color = _S_black;
  x->_M_parent = p;
  x->_M_left = nullptr;
  x->_M_right = nullptr;
  if (p == &header) {
    header._M_parent = x;
    header._M_left = x;
    header._M_right = x;
  } else if (insertLeft) {
    p->_M_left = x;
    if (p == header._M_left) header._M_left = x;
  } else {
    p->_M_right = x;
    if (p == header._M_right) header._M_right = x;
  }
}

// Unlinks z and returns it for the container to free.
_Rb_tree_node_base* _Rb_tree_rebalance_for_erase(_Rb_tree_node_base* const z, _Rb_tree_node_base& header) throw() {
  if (header._M_left == z) header._M_left = z->_M_right ? _Rb_tree_node_base::_S_minimum(z->_M_right) : z->_M_parent;
  if (header._M_right == z) header._M_right = z->_M_left ? _Rb_tree_node_base::_S_maximum(z->_M_left) : z->_M_parent;
  if (!z->_M_left) {
    replaceChild(z, z->_M_right, header);
  } else if (!z->_M_right) {
    replaceChild(z, z->_M_left, header);
  } else {
    // Two children: the successor, which has no left child, takes z's place.
    _Rb_tree_node_base* y = _Rb_tree_node_base::_S_minimum(z->_M_right);
    if (y->_M_parent != z) {
      replaceChild(y, y->_M_right, header);
      y->_M_right = z->_M_right;
      y->_M_right->_M_parent = y;
    }
    replaceChild(z, y, header);
    y->_M_left = z->_M_left;
    y->_M_left->_M_parent = y;
  }
  // An emptied tree's header points at itself, as a new one does.
  if (!header._M_parent) {
    header._M_left = &header;
    header._M_right = &header;
  }
  return z;
}

}  // namespace std
